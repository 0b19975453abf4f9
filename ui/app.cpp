// MainApplication: builds the root window, its menu bar, the list of pages, icon and theme.
#include "ui/app.hpp"

#include <tk.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/image.hpp"
#include "platform/paths.hpp"
#include "platform/plot.hpp"
#include "thermo/systems.hpp"
#include "ui/photo.hpp"

namespace velmora {

namespace {

constexpr int kMaxIconSide = 128;

constexpr int kShowSimulation = 0;
constexpr int kShowLegal = 1;
constexpr int kShowInsight = 2;
constexpr int kShowExplore = 3;

}  // namespace

std::optional<std::string> choose_folder_dialog(tcl::Interp& interp, const std::string& initial) {
  const std::string chosen =
      interp.call({"tk_chooseDirectory", "-parent", ".", "-title", "Results Folder", "-initialdir",
                   initial, "-mustexist", 0});
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

std::optional<std::string> choose_system_file_dialog(tcl::Interp& interp,
                                                     const std::string& initial) {
  const std::string chosen =
      interp.call({"tk_getOpenFile", "-parent", ".", "-title", "Open System File", "-initialdir",
                   initial, "-filetypes",
                   tcl::list({tcl::list({"System Files", tcl::list({".vsys", ".txt"})}),
                              tcl::list({"All Files", "*"})})});
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

std::filesystem::path executable_dir() {
  return executable_path().parent_path();
}

std::filesystem::path default_asset_dir() {
  return asset_folder(executable_dir());
}

MainApplication::MainApplication(tcl::Interp& interp, ShellSettings settings)
    : interp_(interp),
      settings_(std::move(settings)),
      icon_path_(std::filesystem::absolute(settings_.asset_dir / "orvelicon.ico")),
      show_cmd_(
          interp, "show_frame",
          [this](tcl::Args args) {
            int page = 0;
            if (args.size() != 1 || Tcl_GetIntFromObj(interp_.get(), args[0], &page) != TCL_OK)
              throw tcl::Error("show_frame needs a page number");
            show_frame(page == kShowLegal     ? PageKind::LegalInformation
                       : page == kShowInsight ? PageKind::DesignInsight
                       : page == kShowExplore ? PageKind::Explore
                                              : PageKind::Simulation);
            return std::string();
          }),
      choose_folder_cmd_(interp, "choose_results_folder",
                         [this](tcl::Args) {
                           choose_results_folder();
                           return std::string();
                         }),
      open_system_cmd_(interp, "open_system_file",
                       [this](tcl::Args) {
                         choose_system_file();
                         return std::string();
                       }),
      own_class_cmd_(interp, "own_class", [this](tcl::Args args) {
        if (args.size() != 1) throw tcl::Error("own_class needs a window");
        Tk_Window main = Tk_MainWindow(interp_.get());
        Tk_Window dialog = Tk_NameToWindow(interp_.get(), Tcl_GetString(args[0]), main);
        if (dialog == nullptr) throw tcl::Error(Tcl_GetStringResult(interp_.get()));
        const std::string_view current = Tk_Class(dialog);
        if (Tk_IsTopLevel(dialog) && (current == "Dialog" || current == "TkFDialog" ||
                                      current == "TkChooseDir" || current == "TkColorDialog"))
          Tk_SetClass(dialog, Tk_Class(main));
        return std::string();
      }) {
  try {
    own_dialog_class();
    build();
  } catch (...) {
    teardown();
    throw;
  }
}

// Tk's own dialogs (message boxes, the file and folder choosers) are made with classes of their
// own, and a desktop groups windows by class: each is given the program's class as Tk places
// it on the screen, once its widgets have taken their options and before it is shown.
void MainApplication::own_dialog_class() {
  if (interp_.call({"info", "commands", "::velmora::tk_place_window"}).empty()) {
    interp_.call({"namespace", "eval", "::velmora", ""});
    interp_.call({"rename", "::tk::PlaceWindow", "::velmora::tk_place_window"});
  }
  interp_.call({"proc", "::tk::PlaceWindow", "w args",
                own_class_cmd_.name() + " $w\n::velmora::tk_place_window $w {*}$args"});
}

void MainApplication::build() {
  // The container fills the window; every page shares its one stretching cell.
  container_ = ".container";
  interp_.call({"frame", container_, "-background", "white"});
  interp_.call({"pack", container_, "-side", "top", "-fill", "both", "-expand", 1});
  interp_.call({"grid", "rowconfigure", container_, 0, "-weight", 1});
  interp_.call({"grid", "columnconfigure", container_, 0, "-weight", 1});

  build_menu();

  simulation_page_ = std::make_unique<SimulationPage>(interp_, container_, *this);
  register_page(PageKind::Simulation, simulation_page_->path(),
                [this] { return simulation_page_->mode_select().option_menu(); });
  legal_page_ =
      std::make_unique<LegalInformationPage>(interp_, container_, *this, settings_.open_url);
  register_page(PageKind::LegalInformation, legal_page_->path(),
                [this] { return legal_page_->textbox(); });
  design_insight_page_ = std::make_unique<DesignInsightPage>(interp_, container_, *this);
  register_page(
      PageKind::DesignInsight, design_insight_page_->path(),
      [this] { return design_insight_page_->setting_select(); },
      [this] { design_insight_page_->shown(); });
  explore_page_ = std::make_unique<ExplorePage>(interp_, container_, *this);
  register_page(
      PageKind::Explore, explore_page_->path(), [this] { return explore_page_->first_control(); },
      [this] { explore_page_->shown(); });
  // The insight page follows the simulation page's system and its runs.
  simulation_page_->set_system_listener(
      [this](const std::string& system) { design_insight_page_->set_system(system); });
  simulation_page_->set_mode_listener(
      [this](const std::string& mode) { design_insight_page_->set_mode(mode); });
  // A usable run is counted before it is told: the counter is its number.
  simulation_page_->set_run_listener([this](const RunReport& run) {
    design_insight_page_->show_run(run, app_state_.run_counter);
  });

  // Every figure is drawn in the plotting layer's "ggplot" style: make sure it is there
  // before the first run needs it.
  plot::style_by_name("ggplot");

  interp_.call({"wm", "title", ".", "Velmora"});
  load_icon();
  interp_.call({"wm", "minsize", ".", kMinimumWidth, kMinimumHeight});
  interp_.call({"tk", "scaling", settings_.scaling_factor});
  interp_.call({".", "configure", "-background", "white"});
  apply_theme();
  show_frame(PageKind::Simulation);
  fit_minimum_size();
  reopen_system_files();
}

void MainApplication::bring_forward(int key) {
  show_frame(key == 2   ? PageKind::LegalInformation
             : key == 3 ? PageKind::DesignInsight
             : key == 4 ? PageKind::Explore
                        : PageKind::Simulation);
  interp_.call({"wm", "deiconify", "."});
  interp_.call({"raise", "."});
  std::string focus = interp_.call({"focus", "-lastfor", "."});
  if (focus.empty() || interp_.call({"winfo", "viewable", focus}) == "0")
    focus = page_path(current_);
  interp_.call({"focus", "-force", focus});
}

void MainApplication::fit_minimum_size() {
  // The pages' requests settle in the toolkit's idle work.
  interp_.call({"update", "idletasks"});
  // The container's cell keeps room for the largest page, hidden ones included.
  int page_width = 0, page_height = 0;
  for (const Page& p : pages_) {
    page_width = std::max(page_width, std::stoi(interp_.call({"winfo", "reqwidth", p.path})));
    page_height = std::max(page_height, std::stoi(interp_.call({"winfo", "reqheight", p.path})));
  }
  interp_.call({"grid", "columnconfigure", container_, 0, "-minsize", page_width});
  interp_.call({"grid", "rowconfigure", container_, 0, "-minsize", page_height});
  interp_.call({"update", "idletasks"});
  const int width = std::stoi(interp_.call({"winfo", "reqwidth", "."}));
  const int height = std::stoi(interp_.call({"winfo", "reqheight", "."}));
  interp_.call(
      {"wm", "minsize", ".", std::max(kMinimumWidth, width), std::max(kMinimumHeight, height)});
}

MainApplication::~MainApplication() {
  teardown();
}

void MainApplication::teardown() noexcept {
  if (simulation_page_) {
    simulation_page_->set_system_listener({});
    simulation_page_->set_mode_listener({});
    simulation_page_->set_run_listener({});
  }
  explore_page_.reset();
  design_insight_page_.reset();
  legal_page_.reset();
  simulation_page_.reset();
  // Take back what was put on the root window, so that no binding or menu entry is left
  // calling the command that goes with this object.
  try {
    interp_.call({"bind", ".", "<F1>", ""});
    interp_.call({"bind", ".", "<F2>", ""});
    interp_.call({"bind", ".", "<F3>", ""});
    interp_.call({"bind", ".", "<F4>", ""});
    interp_.call({".", "configure", "-menu", ""});
    // Tk places its dialogs itself again: the command the wrapper called goes with this object.
    if (!interp_.call({"info", "commands", "::velmora::tk_place_window"}).empty()) {
      interp_.call({"rename", "::tk::PlaceWindow", ""});
      interp_.call({"rename", "::velmora::tk_place_window", "::tk::PlaceWindow"});
    }
    for (const std::string& w : {menubar_, container_})
      if (!w.empty() && interp_.call({"winfo", "exists", w}) == "1") interp_.call({"destroy", w});
    for (const std::string& image : icon_images_) interp_.call({"image", "delete", image});
  } catch (const tcl::Error&) {
    // The window was closed and the toolkit has shut down with it: nothing is left.
  }
}

void MainApplication::build_menu() {
  menubar_ = ".menubar";
  interp_.call({"menu", menubar_, "-tearoff", 0});
  struct Cascade {
    const char* label;
    const char* key;
    int page;
  };
  const Cascade cascades[] = {{"Simulator", "F1", kShowSimulation},
                              {"Legal Information", "F2", kShowLegal},
                              {"Design Insight", "F3", kShowInsight},
                              {"Explore", "F4", kShowExplore}};
  int n = 0;
  for (const auto& c : cascades) {
    const std::string menu = menubar_ + ".cascade" + std::to_string(++n);
    const tcl::Obj command = tcl::list({show_cmd_.name(), c.page});
    interp_.call(
        {"menu", menu, "-tearoff", 0, "-activebackground", "blue", "-activeforeground", "white"});
    interp_.call(
        {menu, "add", "command", "-label", c.label, "-accelerator", c.key, "-command", command});
    if (c.page == kShowSimulation)
      interp_.call({menu, "add", "command", "-label", "Results Folder\u2026", "-command",
                    tcl::list({choose_folder_cmd_.name()})});
    if (c.page == kShowSimulation)
      interp_.call({menu, "add", "command", "-label", "Open System File\u2026", "-command",
                    tcl::list({open_system_cmd_.name()})});
    interp_.call({menubar_, "add", "cascade", "-label", c.label, "-menu", menu});
    // Bound on the main window, so the key works wherever the focus is inside it.
    interp_.call({"bind", ".", "<" + std::string(c.key) + ">", command});
  }
  interp_.call({".", "configure", "-menu", menubar_});
}

void MainApplication::load_icon() {
  // Tk's photo reads no .ico: the icon file's PNG images are decoded and handed over as
  // pixels. Sizes above 128 px are left out: an icon property that large does not fit one X
  // request, and Tk then drops the whole icon without a word.
  std::vector<tcl::Word> call = {"wm", "iconphoto", ".", "-default"};
  for (const RgbaImage& image : read_ico(icon_path_, kMaxIconSide)) {
    const std::string name = create_photo(interp_, "icon");
    icon_images_.push_back(name);
    put_rgba(interp_, name, image);
    call.emplace_back(name);
  }
  interp_.call(call);
}

void MainApplication::apply_theme() {
  const std::filesystem::path theme = std::filesystem::absolute(settings_.asset_dir / "azure.tcl");
  interp_.call({"source", theme.string()});
  interp_.call({"set_theme", "light"});
}

void MainApplication::use_results_location(const ResultsLocation& location) {
  app_state_.results_base_folder = location.base;
  const std::filesystem::path home = home_folder();
  const auto shown = [&home](const std::string& folder) {
    return folder_as_shown(std::filesystem::path(folder).lexically_normal().parent_path().string(),
                           home);
  };
  if (location.passed_over.empty()) return;
  const auto& [first, reason] = location.passed_over.front();
  if (!location.writable) {
    simulation_page_->show_status({Severity::error,
                                   "No Results Folder Can Be Written! " + shown(first) + ": " +
                                       reason + "\nPlease Choose One: Simulator > Results Folder",
                                   reason});
    return;
  }
  simulation_page_->show_status(
      {Severity::warning,
       "Results Are Saved in " + shown(location.base) + "\n(" + shown(first) + ": " + reason + ")",
       reason});
}

void MainApplication::choose_results_folder() {
  const std::filesystem::path home = home_folder();
  const std::string initial =
      app_state_.results_base_folder.empty() ? home.string() : app_state_.results_base_folder;
  const auto chosen = settings_.choose_folder(interp_, initial);
  if (!chosen) return;
  const std::filesystem::path folder = std::filesystem::absolute(*chosen).lexically_normal();
  const std::string shown = folder_as_shown(folder.string(), home);
  if (const auto reason = unwritable_reason(folder)) {
    simulation_page_->show_status({Severity::error,
                                   "Folder " + shown + " Cannot Be Written (" + *reason +
                                       ")!\n Please Choose Another Results Folder!",
                                   *reason});
    return;
  }
  std::string not_remembered;
  if (!settings_.settings_file.empty()) {
    try {
      remember_results_folder(settings_.settings_file, folder);
    } catch (const std::system_error& e) {
      not_remembered = "\n(Not Remembered: " + e.code().message() + ")";
    }
  }
  const Severity severity = not_remembered.empty() ? Severity::ok : Severity::warning;
  // The first completed run settles the session's folder: a later choice waits for the next
  // start, so that one session's runs stay in one workbook.
  if (app_state_.run_counter == 0) {
    app_state_.results_base_folder = (folder / "").string();
    simulation_page_->show_status({severity, "Results Will Be Saved in " + shown + not_remembered});
  } else {
    simulation_page_->show_status(
        {severity, "Results Folder " + shown + " Is Used from the Next Start" + not_remembered});
  }
}

void MainApplication::choose_system_file() {
  std::string initial = home_folder().string();
  const auto remembered = settings_.settings_file.empty()
                              ? std::vector<std::filesystem::path>{}
                              : remembered_system_files(settings_.settings_file);
  if (!remembered.empty()) initial = remembered.back().parent_path().string();
  if (const auto chosen = settings_.choose_system_file(interp_, initial)) open_system_file(*chosen);
}

bool MainApplication::open_system_file(const std::filesystem::path& file) {
  const std::filesystem::path path = std::filesystem::absolute(file).lexically_normal();
  const std::string shown = folder_as_shown(path.string(), home_folder());
  const BinarySystem* sys = nullptr;
  try {
    sys = &load_system_file(path);
  } catch (const std::exception& e) {
    // The reader names the line, the field and the reason; the pages stay as they were.
    simulation_page_->show_status(
        {Severity::error, "System File " + shown + " Not Opened:\n" + e.what(), e.what()});
    return false;
  }
  simulation_page_->systems_changed();
  explore_page_->systems_changed();
  simulation_page_->choose_system(std::string(sys->name));
  std::string not_remembered;
  if (!settings_.settings_file.empty()) {
    try {
      remember_system_file(settings_.settings_file, path);
    } catch (const std::system_error& e) {
      not_remembered = "\n(Not Remembered: " + e.code().message() + ")";
    }
  }
  simulation_page_->show_status(
      {not_remembered.empty() ? Severity::ok : Severity::warning,
       "Opened " + std::string(sys->name) + " from " + shown + not_remembered});
  return true;
}

// The system files of the last sessions open again; one that is gone or no longer read is said
// on the status line, and the window starts all the same.
void MainApplication::reopen_system_files() {
  if (settings_.settings_file.empty()) return;
  std::vector<std::string> problems;
  for (const std::filesystem::path& file : remembered_system_files(settings_.settings_file)) {
    const std::string shown = folder_as_shown(file.string(), home_folder());
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
      problems.push_back("System file " + shown + " is missing: no longer opened at start.");
      try {
        remember_system_file(settings_.settings_file, file, false);
      } catch (const std::system_error&) {
        // Said again at the next start.
      }
      continue;
    }
    try {
      load_system_file(file);
    } catch (const std::exception& e) {
      problems.push_back("System file " + shown + " not opened: " + e.what());
    }
  }
  simulation_page_->systems_changed();
  explore_page_->systems_changed();
  if (problems.empty()) return;
  std::string text;
  for (const std::string& p : problems) text += (text.empty() ? "" : "\n") + p;
  simulation_page_->show_status({Severity::warning, text});
}

const std::string& MainApplication::page_path(PageKind page) const {
  for (const Page& p : pages_)
    if (p.kind == page) return p.path;
  throw std::out_of_range("no such page");
}

void MainApplication::register_page(PageKind kind, const std::string& path,
                                    std::function<std::string()> first_control,
                                    std::function<void()> shown) {
  pages_.push_back({kind, path, std::move(first_control), std::move(shown)});
  // Built in the one cell of the container and taken out again at once: grid remembers the
  // place for the next show. A page out of the window is not viewable, so Tab passes it by.
  interp_.call({"grid", path, "-in", container_, "-row", 0, "-column", 0, "-sticky", "nsew"});
  interp_.call({"grid", "remove", path});
}

void MainApplication::show_frame(PageKind page) {
  const std::string& target = page_path(page);
  const bool switched = page != current_;
  if (switched && current_ == PageKind::Explore && explore_page_) explore_page_->left();
  for (const Page& p : pages_)
    if (p.path != target) interp_.call({"grid", "remove", p.path});
  interp_.call({"grid", target});
  current_ = page;
  // A control left with the focus on a page now hidden would still take keys.
  const std::string focus = interp_.call({"focus", "-lastfor", "."});
  const bool focus_hidden =
      !focus.empty() && focus != "." && interp_.call({"winfo", "viewable", focus}) == "0";
  if (switched || focus_hidden) {
    for (const Page& p : pages_) {
      if (p.kind != page) continue;
      const std::string first = p.first_control ? p.first_control() : std::string();
      interp_.call({"focus", first.empty() ? p.path : first});
    }
  }
  for (const Page& p : pages_)
    if (p.kind == page && p.shown) p.shown();
}

}  // namespace velmora
