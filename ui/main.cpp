// velmora: measures the monitors, builds the main window and runs the event loop until the
// window is closed.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "platform/monitors.hpp"
#include "platform/paths.hpp"
#include "thermo/numerics.hpp"
#include "ui/app.hpp"
#include "ui/scaling.hpp"
#include "ui/tcl.hpp"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "velmora " << VELMORA_VERSION << '\n';
    return 0;
  }
  velmora::quiet_integration_errors();
  try {
    const auto widths = velmora::monitor_widths();
    velmora::ShellSettings settings;
    settings.scaling_factor = velmora::scaling_factor_for(widths, std::cout);
    settings.picture_scaling_factor = 1.0;
    settings.asset_dir = velmora::default_asset_dir();

    velmora::tcl::Interp interp(argv[0]);
    velmora::MainApplication app(interp, settings);
    // Results go beside a portable copy (or beside its application bundle), into the user's
    // documents for an installed one.
    app.app_state().results_base_folder = velmora::results_base_folder();
    interp.main_loop();
  } catch (const std::exception& e) {
    // Missing assets and a display that cannot be opened stop the program here.
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
