// velmora: measures the monitors, builds the main window and runs the event loop until the
// window is closed. --help and --version answer without a display.
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "column/case_check.hpp"
#include "platform/monitors.hpp"
#include "platform/paths.hpp"
#include "thermo/numerics.hpp"
#include "ui/app.hpp"
#include "ui/scaling.hpp"
#include "ui/tcl.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: velmora [--help | --version]\n"
    "\n"
    "Opens the Velmora window: set up a binary distillation column, run it, and find each\n"
    "run saved as a picture of its plots and a block of tables in a workbook.\n"
    "\n"
    "Options:\n"
    "  -h, --help    show this text\n"
    "  --version     show the version\n"
    "\n"
    "Runs are saved under the results folder: the one chosen with Simulator > Results\n"
    "Folder (remembered in ~/.config/velmora/velmora.conf), else Velmora/ in the documents\n"
    "folder (beside the program for a portable copy), else ~/Velmora/, else\n"
    "~/.local/share/velmora/; the status line says where when it is not the usual one.\n"
    "\n"
    "Exit status: 0 when the window was closed, 1 when an asset could not be loaded or the\n"
    "display could not be opened, 2 for an unknown argument.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "velmora " << VELMORA_VERSION << '\n';
      return 0;
    }
    std::cerr << "velmora: unknown argument \"" << velmora::echo_text(arg) << "\"\n\n" << kUsage;
    return 2;
  }
  velmora::quiet_integration_errors();
  try {
    const auto widths = velmora::monitor_widths();
    velmora::ShellSettings settings;
    // The note on the scaling waits for the display: without one, the error comes alone.
    std::ostringstream scaling_note;
    settings.scaling_factor = velmora::scaling_factor_for(widths, scaling_note);
    settings.picture_scaling_factor = 1.0;
    settings.asset_dir = velmora::default_asset_dir();
    const auto home = velmora::home_folder();
    settings.settings_file = velmora::settings_file(home);

    // The application's name gives every window the class the launcher names ("Velmora").
    velmora::tcl::Interp interp(argv[0], "velmora");
    std::cout << scaling_note.str();
    velmora::MainApplication app(interp, settings);
    // Results go where the user chose, beside a portable copy (or its application bundle), or
    // into the user's documents for an installed one; else to the first place that can be
    // written.
    app.use_results_location(velmora::window_results_location(velmora::executable_path(), home));
    interp.main_loop();
  } catch (const std::exception& e) {
    // Missing assets and a display that cannot be opened stop the program here.
    const std::string what = e.what();
    std::cerr << "velmora: " << velmora::echo_text(what, 4096) << '\n';
    if (what.find("display") != std::string::npos)
      std::cerr << "(the window needs a graphical display, named by DISPLAY; velmora-batch runs "
                   "without one)\n";
    return 1;
  }
  return 0;
}
