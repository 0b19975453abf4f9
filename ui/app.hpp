// The main window: menu bar, F1-F4 page keys, the pages stacked in one grid cell, the title,
// icon, theme and scaling of the application.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "column/app_state.hpp"
#include "platform/browser.hpp"
#include "platform/paths.hpp"
#include "ui/design_insight_page.hpp"
#include "ui/explore_page.hpp"
#include "ui/legal_page.hpp"
#include "ui/simulation_page.hpp"
#include "ui/tcl.hpp"

namespace velmora {

enum class PageKind { Simulation, LegalInformation, DesignInsight, Explore };

// Asks the user for a folder, starting at `initial`; nothing when the user cancels.
using ChooseFolder = std::function<std::optional<std::string>(tcl::Interp&, const std::string&)>;
// The toolkit's folder dialog over the main window.
std::optional<std::string> choose_folder_dialog(tcl::Interp& interp, const std::string& initial);

// Asks the user for a system file to open, starting in `initial`; nothing when the user cancels.
using ChooseFile = std::function<std::optional<std::string>(tcl::Interp&, const std::string&)>;
// The toolkit's open-file dialog over the main window.
std::optional<std::string> choose_system_file_dialog(tcl::Interp& interp,
                                                     const std::string& initial);

// Start-up values the window is built with.
struct ShellSettings {
  double scaling_factor = 1.35;                       // pixels per point, from the monitor widths
  double picture_scaling_factor = 1.0;                // sizes and positions on the column picture
  std::filesystem::path asset_dir;                    // folder of orvelicon.ico, azure.tcl, theme/
  UrlOpener open_url = open_in_browser;               // used by the links of the legal page
  ChooseFolder choose_folder = choose_folder_dialog;  // "Results Folder..." in the menu
  ChooseFile choose_system_file = choose_system_file_dialog;  // "Open System File..."
  // Where the chosen results folder and the opened system files are remembered for the next
  // start; empty: not remembered.
  std::filesystem::path settings_file;
};

// Folder of the running executable (from /proc/self/exe).
std::filesystem::path executable_dir();
// "assets" beside the executable, or "../share/velmora" from it for an installed copy, as an
// absolute path.
std::filesystem::path default_asset_dir();

class MainApplication {
 public:
  // Builds the window on the interpreter's root window "."; throws tcl::Error or
  // std::runtime_error with the loader's message when an asset cannot be loaded.
  MainApplication(tcl::Interp& interp, ShellSettings settings);
  ~MainApplication();
  MainApplication(const MainApplication&) = delete;
  MainApplication& operator=(const MainApplication&) = delete;

  // Shows the page and takes the others out of the window: all stay built, but only the page
  // on screen is in the Tab order and receives keys. A switch to another page puts the focus
  // on its first control.
  void show_frame(PageKind page);
  // Adds a page to the window's list: it shares the one cell of the container, is hidden until
  // shown, and its window keeps room for it. first_control names the widget that takes the
  // focus when the page is switched to ("" for the page itself); shown runs after each switch.
  void register_page(PageKind kind, const std::string& path,
                     std::function<std::string()> first_control = {},
                     std::function<void()> shown = {});
  PageKind current_page() const { return current_; }
  // Runs go to the location's base folder; the status line says where when the usual folder
  // was passed over, and which folder and why when none can be written.
  void use_results_location(const ResultsLocation& location);
  // "Results Folder...": asks for a folder, checks that it can be written and remembers it.
  // It takes effect at once before the first run, at the next start after it (the first
  // completed run settles the folder of the session).
  void choose_results_folder();
  // "Open System File...": asks for a file and opens it.
  void choose_system_file();
  // Reads a system file: the chooser offers its pair, the Simulation page takes it and the file
  // is remembered for the next start. A file the reader refuses is named with its line, field
  // and reason on the status line, and nothing else changes. Returns whether it was opened.
  bool open_system_file(const std::filesystem::path& file);
  // A page key (1-4, F1-F4) pressed in another window: the main window comes forward on
  // that page, with the focus in it.
  void bring_forward(int key);
  // Raises the window's minimum size to what the largest page requests (never below 800 x 530),
  // so that no control can be pushed out of the window and a page switch does not resize it.
  // Called again when a page grows.
  void fit_minimum_size();

  tcl::Interp& interp() { return interp_; }
  const ShellSettings& settings() const { return settings_; }
  // The state that lives as long as the application (run counter, last-run settings).
  AppState& app_state() { return app_state_; }
  const std::filesystem::path& icon_path() const { return icon_path_; }
  // Name of the largest photo image of the window icon; all sizes are also the default icon
  // of later toplevels.
  const std::string& icon_image() const { return icon_images_.front(); }
  const std::string& container() const { return container_; }
  const std::string& menubar() const { return menubar_; }
  const std::string& page_path(PageKind page) const;
  SimulationPage& simulation_page() { return *simulation_page_; }
  LegalInformationPage& legal_page() { return *legal_page_; }
  DesignInsightPage& design_insight_page() { return *design_insight_page_; }
  ExplorePage& explore_page() { return *explore_page_; }

 private:
  void own_dialog_class();
  void build();
  void teardown() noexcept;
  void build_menu();
  void load_icon();
  void apply_theme();
  void reopen_system_files();

  static constexpr int kMinimumWidth = 800;
  static constexpr int kMinimumHeight = 530;

  tcl::Interp& interp_;
  ShellSettings settings_;
  AppState app_state_;
  std::filesystem::path icon_path_;
  std::string container_;
  std::string menubar_;
  std::vector<std::string> icon_images_;
  PageKind current_ = PageKind::Simulation;
  tcl::Command show_cmd_;
  tcl::Command choose_folder_cmd_;
  tcl::Command open_system_cmd_;
  tcl::Command own_class_cmd_;  // gives Tk's own dialogs the program's window class
  std::unique_ptr<SimulationPage> simulation_page_;
  std::unique_ptr<LegalInformationPage> legal_page_;
  std::unique_ptr<DesignInsightPage> design_insight_page_;
  std::unique_ptr<ExplorePage> explore_page_;
  struct Page {
    PageKind kind;
    std::string path;
    std::function<std::string()> first_control;
    std::function<void()> shown;
  };
  std::vector<Page> pages_;
};

}  // namespace velmora
