// The simulation page: its layout, the range tables applied on mode and system changes, the
// restore of the last run's settings, and run_simulation, which drives a run from the inputs to the
// plot window, the labels on the column picture and the result files.
#include "ui/simulation_page.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "column/app_state.hpp"
#include "column/completed_run.hpp"
#include "column/figure.hpp"
#include "column/file_name.hpp"
#include "column/labels.hpp"
#include "column/run.hpp"
#include "column/settings.hpp"
#include "platform/image.hpp"
#include "platform/paths.hpp"
#include "platform/plot.hpp"
#include "thermo/systems.hpp"
#include "ui/app.hpp"
#include "ui/photo.hpp"

namespace velmora {
namespace {

const std::string kLab(kLabMode);
const std::string kDesign(kDesignMode);
const char* kBorder = "#CCCCCC";

// Clears a switch when the operation that set it ends, also by an exception.
class SwitchOn {
 public:
  explicit SwitchOn(bool& flag) : flag_(flag) { flag_ = true; }
  ~SwitchOn() { flag_ = false; }
  SwitchOn(const SwitchOn&) = delete;
  SwitchOn& operator=(const SwitchOn&) = delete;

 private:
  bool& flag_;
};

}  // namespace

SimulationPage::SimulationPage(tcl::Interp& interp, const std::string& container,
                               MainApplication& controller)
    : interp_(interp),
      controller_(controller),
      frame_(interp, container, "simulation_page"),
      out_(&std::cout),
      restore_cmd_(interp, "restore_settings",
                   [this](tcl::Args) {
                     restore_last_settings();
                     return std::string();
                   }),
      run_cmd_(interp, "run_simulation", [this](tcl::Args) {
        run_simulation();
        return std::string();
      }) {
  ask_ = [this](const std::string& title, const std::string& text) {
    const bool warning = title == "Warning";
    return interp_.call({"tk_messageBox", "-type", "yesno", "-icon",
                         warning ? "warning" : "question", "-title", title, "-message", text,
                         "-parent", interp_.call({"winfo", "toplevel", path()})}) == "yes";
  };
  // In the order the page is read: the picture, mode and status line, the settings' frames,
  // system and restore, the inputs, then the name and the run button (also the Tab order).
  build_picture();
  build_mode_and_status();
  build_frames();
  build_system_and_restore();
  build_inputs();
  build_run_controls();
}

void SimulationPage::build_picture() {
  const std::string& page = path();
  const double pic = controller_.settings().picture_scaling_factor;
  // The canvas, placed at once, on a white page.
  canvas_ = interp_.child_path(page, "d_canvas");
  interp_.call({"canvas", canvas_, "-width", scaled_pixels(390, pic), "-height",
                scaled_pixels(480, pic), "-background", "white", "-highlightthickness", 0});
  interp_.call({"grid", canvas_, "-row", 2, "-column", 0, "-rowspan", 3, "-padx", 10, "-pady", 10});
  interp_.call({page, "configure", "-background", "white"});

  // Point sizes become pixels with the monitor's factor before any further widget.
  interp_.call({"tk", "scaling", controller_.settings().scaling_factor});

  // The column picture, on a canvas wide enough for the longest labels at this scaling.
  draw_column_picture();
  make_room_for_labels();
}

void SimulationPage::build_mode_and_status() {
  const std::string& page = path();
  // Mode.
  state().applied_mode = kLab;
  mode_select_ = std::make_unique<Dropdown>(interp_, page, std::vector<std::string>{kLab, kDesign},
                                            "Simulation Mode", 15,
                                            [this](const std::string& mode) { change_mode(mode); });
  interp_.call({"grid", mode_select_->path(), "-row", 0, "-column", 0});

  // Status line.
  info_label_ = interp_.child_path(page, "info_label");
  interp_.call({"label", info_label_, "-text", "Run #1  Runtime: 0s", "-font", "20"});
  interp_.call({"grid", info_label_, "-row", 0, "-column", 1, "-columnspan", 2});
  // Under it, in the otherwise empty row 1, what is doubtful about the last run.
  run_warning_ = interp_.child_path(page, "run_warning");
  interp_.call({"label", run_warning_, "-text", "", "-foreground", kWarningColour, "-background",
                "white", "-justify", "left", "-font", "TkDefaultFont"});
  interp_.call({"grid", run_warning_, "-row", 1, "-column", 1, "-columnspan", 2});
}

void SimulationPage::build_frames() {
  const std::string& page = path();
  // Frames of the settings.
  auto bordered_frame = [this](const std::string& parent, std::string_view stem) {
    const std::string f = interp_.child_path(parent, stem);
    interp_.call({"frame", f, "-highlightthickness", 1, "-highlightbackground", kBorder,
                  "-highlightcolor", kBorder});
    return f;
  };
  auto label_frame = [this](const std::string& parent, std::string_view stem,
                            const std::string& text) {
    const std::string f = interp_.child_path(parent, stem);
    interp_.call({"ttk::labelframe", f, "-text", text});
    return f;
  };
  settings_frame_ = bordered_frame(page, "settings");
  interp_.call({"grid", settings_frame_, "-row", 2, "-column", 1, "-rowspan", 3, "-columnspan", 2,
                "-padx", 10, "-pady", 10});
  header_frame_ = bordered_frame(settings_frame_, "header");
  interp_.call({"grid", header_frame_, "-row", 0, "-column", 0, "-columnspan", 2, "-padx", 10,
                "-pady", 10, "-sticky", "we"});
  feed_frame_ = label_frame(settings_frame_, "feed", "Feed Settings");
  interp_.call(
      {"grid", feed_frame_, "-row", 1, "-column", 0, "-columnspan", 2, "-padx", 10, "-pady", 10});
  column_frame_ = label_frame(settings_frame_, "column", "Column Settings");
  interp_.call(
      {"grid", column_frame_, "-row", 2, "-column", 0, "-columnspan", 2, "-padx", 10, "-pady", 10});
  name_frame_ = label_frame(settings_frame_, "simulation", "Simulation Settings");
  interp_.call({"grid", name_frame_, "-row", 3, "-column", 0, "-columnspan", 2, "-padx", 10,
                "-pady", 10, "-sticky", "we"});
  run_frame_ = bordered_frame(settings_frame_, "run");
  interp_.call({"grid", run_frame_, "-row", 4, "-column", 0, "-columnspan", 2, "-padx", 10, "-pady",
                5, "-sticky", "we"});

  // Ownership notice.
  notice_ = interp_.child_path(page, "notice");
  interp_.call({"label", notice_, "-text", kNotice, "-background", "white"});
  interp_.call({"grid", notice_, "-row", 4, "-column", 0, "-columnspan", 3, "-sticky", "ws"});
}

void SimulationPage::build_system_and_restore() {
  // System.
  std::vector<std::string> system_names;
  std::size_t longest = 0;  // the menu is as wide as the longest name
  for (const BinarySystem* sys : all_systems()) {
    system_names.emplace_back(sys->name);
    longest = std::max(longest, sys->name.size());
  }
  state().applied_system = system_names.front();
  system_select_ = std::make_unique<Dropdown>(
      interp_, header_frame_, system_names, "Binary Distillation System", static_cast<int>(longest),
      [this](const std::string& system) { change_system(system); });
  interp_.call({"grid", system_select_->path(), "-row", 0, "-column", 0, "-padx",
                tcl::list({10, 0}), "-pady", 10, "-sticky", "s"});

  // Restore, enabled by the first run that produces results.
  restore_button_ = interp_.child_path(header_frame_, "restore_button");
  interp_.call({"ttk::button", restore_button_, "-text", "Restore Settings", "-command",
                restore_cmd_.name()});
  interp_.call(
      {"grid", restore_button_, "-row", 0, "-column", 1, "-padx", 10, "-pady", 10, "-sticky", "s"});
  // Return presses the focused button, so a disabled one stays silent.
  interp_.call({"bind", restore_button_, "<Return>", tcl::list({restore_button_, "invoke"})});
  interp_.call({restore_button_, "state", "disabled"});
}

void SimulationPage::build_inputs() {
  // The inputs in traversal order, then the name and the run button.
  auto place = [this](const NumberInput& input, int row, int column) {
    interp_.call({"grid", input.path(), "-row", row, "-column", column, "-padx",
                  column == 0 ? tcl::list({10, 10}) : tcl::list({0, 10})});
  };
  // The captions show the ranges; the Lab table of the first system is applied by the mode
  // and system choices that follow.
  using N = Number;
  auto captioned = [](const char* unit) {
    NumberInput::Options o;
    o.display_bounds = true;
    o.unit = unit;
    return o;
  };
  auto input = [this, &place, &captioned](const std::string& frame, N value, N lo, N hi,
                                          const char* caption, const char* unit, int row,
                                          int column) {
    auto in =
        std::make_unique<NumberInput>(interp_, frame, value, lo, hi, caption, captioned(unit));
    place(*in, row, column);
    return in;
  };
  feed_flow_input_ = input(feed_frame_, N::integer(45), N::integer(15), N::integer(100),
                           "Feed Rate", " L/h", 0, 0);
  feed_composition_input_ = input(feed_frame_, N::real(0.15), N::real(0.1), N::real(0.6),
                                  "Feed EtOH mole fraction", "", 0, 1);
  feed_temperature_input_ = input(feed_frame_, N::integer(25), N::integer(20), N::integer(90),
                                  "Feed Temperature", "\u00b0C", 1, 0);
  reboiler_power_input_ = input(column_frame_, N::real(21.1), N::integer(10), N::integer(60),
                                "Reboiler Power", " kW", 0, 0);
  reflux_ratio_input_ =
      input(column_frame_, N::real(2.87), N::real(0.5), N::real(3.5), "Reflux Ratio", "", 0, 1);
  reboiler_efficiency_input_ = input(column_frame_, N::integer(55), N::integer(50), N::integer(60),
                                     "Reboiler Efficiency", "%", 1, 0);
  stages_input_ = input(column_frame_, N::integer(7), N::integer(5), N::integer(10),
                        "Number of Stages", "", 1, 1);
}

void SimulationPage::build_run_controls() {
  name_input_ = std::make_unique<FilenameInput>(interp_, name_frame_, "Enter Simulation File Name",
                                                kDefaultName, kFileNameLimit, 30);
  interp_.call({"grid", name_input_->path(), "-row", 1, "-column", 0, "-padx", 10});

  start_button_ = interp_.child_path(run_frame_, "start_button");
  interp_.call({"ttk::button", start_button_, "-text", "Run Simulation", "-width", 25, "-command",
                run_cmd_.name()});
  interp_.call({"pack", start_button_, "-fill", "x", "-padx", 10, "-pady", 10});
  interp_.call({"bind", start_button_, "<Return>", tcl::list({start_button_, "invoke"})});
}

SimulationPage::~SimulationPage() {
  plot_window_.reset();
  frame_.destroy();
  delete_photo(interp_, column_photo_);
}

AppState& SimulationPage::state() {
  return controller_.app_state();
}

void SimulationPage::draw_column_picture() {
  const double pic = controller_.settings().picture_scaling_factor;
  const auto file = controller_.settings().asset_dir / "distillation_column_t1T.png";
  const RgbaImage picture =
      load_png_resized(file, scaled_pixels(370, pic), scaled_pixels(460, pic));
  column_photo_ = create_photo(interp_, "column_picture");
  put_rgba(interp_, column_photo_, picture);
  interp_.call({canvas_, "create", "image", scaled_pixels(10, pic), scaled_pixels(0, pic),
                "-anchor", "nw", "-image", column_photo_, "-tags", "diagram"});
}

void SimulationPage::make_room_for_labels() {
  // Each label keeps its place and centre; the canvas grows around the picture wherever the
  // longest text of a label would cross its edge. The scroll region keeps canvas coordinates.
  const double pic = controller_.settings().picture_scaling_factor;
  constexpr int kSlack = 3;  // the canvas draws a text a pixel or two beyond its measure
  int left = 0, top = 0;
  int right = scaled_pixels(390, pic), bottom = scaled_pixels(480, pic);
  for (const BinarySystem* sys : all_systems()) {
    for (const PictureLabel& l :
         picture_labels(widest_label_values(std::string(sys->mvc_symbol)), pic)) {
      const int w = std::stoi(interp_.call({"font", "measure", l.font, l.text}));
      const int h = std::stoi(interp_.call({"font", "metrics", l.font, "-linespace"}));
      left = std::min(left, l.x - (w + 1) / 2 - kSlack);
      right = std::max(right, l.x + (w + 1) / 2 + kSlack);
      top = std::min(top, l.y - (h + 1) / 2 - kSlack);
      bottom = std::max(bottom, l.y + (h + 1) / 2 + kSlack);
    }
  }
  interp_.call({canvas_, "configure", "-width", right - left, "-height", bottom - top,
                "-scrollregion", tcl::list({left, top, right, bottom}), "-xscrollincrement", 1,
                "-yscrollincrement", 1});
  interp_.call({canvas_, "xview", "moveto", 0});
  interp_.call({canvas_, "yview", "moveto", 0});
}

// ---- Mode and system ----

void SimulationPage::change_mode(const std::string& mode) {
  if (mode == kLab) {
    apply_lab_ranges();
  } else if (mode == kDesign) {
    apply_design_ranges();
  }
}

void SimulationPage::apply_lab_ranges() {
  apply_ranges(kLab);
}

void SimulationPage::apply_design_ranges() {
  apply_ranges(kDesign);
}

void SimulationPage::apply_ranges(const std::string& mode) {
  AppState& st = state();
  if (mode != st.applied_mode || st.change_system_switch || st.restore_settings_switch) {
    const std::string system =
        st.restore_settings_switch ? st.last_run->system : system_select_->get();
    const auto ranges = input_ranges(mode, system);
    const BinarySystem* sys = find_system(system);
    if (ranges && sys) {
      stages_input_->update_bounds(ranges->stages.minimum, ranges->stages.maximum);
      reflux_ratio_input_->update_bounds(ranges->R.minimum, ranges->R.maximum);
      reboiler_power_input_->update_bounds(ranges->reboiler_power_kW.minimum,
                                           ranges->reboiler_power_kW.maximum);
      feed_composition_input_->update_bounds(ranges->zF.minimum, ranges->zF.maximum);
      feed_composition_input_->update_label("Feed " + std::string(sys->mvc_symbol) +
                                            " mole fraction");
      feed_flow_input_->update_bounds(ranges->F_Lh.minimum, ranges->F_Lh.maximum);
      feed_temperature_input_->update_bounds(ranges->TF_C.minimum, ranges->TF_C.maximum);
    }
  }
  st.applied_mode = mode;
}

void SimulationPage::change_system(const std::string& system) {
  AppState& st = state();
  if (system != st.applied_system || st.restore_settings_switch) {
    SwitchOn on(st.change_system_switch);
    if (!st.restore_settings_switch) {
      change_mode(mode_select_->get());
      if (const auto d = system_defaults(system)) {
        reflux_ratio_input_->set(d->R);
        reboiler_power_input_->set(d->reboiler_power_kW);
        feed_composition_input_->set(d->zF);
      }
      feed_flow_input_->set(Number::integer(45));
      feed_temperature_input_->set(Number::real(25.0));
      stages_input_->set(Number::integer(7));
      reboiler_efficiency_input_->set(Number::integer(55));
    } else {
      change_mode(st.last_run->mode);
    }
  }
  st.applied_system = system;
  if (system_listener_) system_listener_(system);
}

void SimulationPage::restore_last_settings() {
  if (!ask_("Restore Option",
            "Restore Settings From Last Run?\nSimulation Mode, System, Feed Settings, and Column "
            "Settings Will ALL be Restored."))
    return;
  AppState& st = state();
  if (!st.last_run) return;  // the button is enabled by the first completed run
  std::string refused;
  {
    SwitchOn on(st.restore_settings_switch);
    system_select_->set(st.last_run->system);
    change_system(st.last_run->system);
    mode_select_->set(st.last_run->mode);

    struct Item {
      NumberInput* input;
      Number value;
    };
    const Item items[] = {
        {feed_flow_input_.get(), Number::real(st.last_run->F_Lh)},
        {feed_composition_input_.get(), Number::real(st.last_run->zF)},
        {feed_temperature_input_.get(), Number::real(st.last_run->TF_C)},
        {reboiler_power_input_.get(), Number::real(st.last_run->reboiler_power_kW)},
        {reboiler_efficiency_input_.get(), Number::real(st.last_run->reboiler_efficiency_pct)},
        {reflux_ratio_input_.get(), Number::real(st.last_run->R)},
        {stages_input_.get(), Number::integer(st.last_run->stages)},
    };
    // A last-run value outside the range now in force goes in at the nearest bound, and the
    // status line says which one moved; the other values are restored as they were.
    for (const Item& item : items) {
      try {
        item.input->set(item.value);
      } catch (const BoundsError&) {
        const Number lo = item.input->minimum(), hi = item.input->maximum();
        const Number bound = item.value.value < lo.value ? lo : hi;
        item.input->set(bound);
        // The setting as its caption names it, without the range the caption adds.
        std::string name = item.input->caption();
        if (const auto open = name.rfind(" ("); open != std::string::npos) name.resize(open);
        refused += "; " + name + " " + number_text(item.value) + " was outside " + number_text(lo) +
                   "\u2013" + number_text(hi) + " and is set to " + number_text(bound);
      }
    }
  }
  if (!refused.empty()) {
    interp_.call({info_label_, "configure", "-text", "Restored" + refused});
    controller_.fit_minimum_size();
  }
}

// ---- The run ----

SimulationSettings SimulationPage::read_settings() const {
  auto value = [](const NumberInput& in) {
    const auto v = read_real(in.entry_text());
    if (v && *v >= in.minimum().value && *v <= in.maximum().value) return *v;
    return in.default_value().value;
  };
  SimulationSettings s;
  s.name = name_input_->entry_text();
  s.system = system_select_->get();
  s.mode = mode_select_->get();
  s.F_Lh = value(*feed_flow_input_);
  s.zF = value(*feed_composition_input_);
  s.TF_C = value(*feed_temperature_input_);
  s.R = value(*reflux_ratio_input_);
  s.stages = static_cast<int>(std::trunc(value(*stages_input_)));
  s.reboiler_power_kW = value(*reboiler_power_input_);
  s.reboiler_efficiency_pct = value(*reboiler_efficiency_input_);
  return s;
}

void SimulationPage::show_status(const Outcome& status) {
  interp_.call({info_label_, "configure", "-text", status.text});
  // The line turns yellow for anything the user should look at, and stays so.
  if (status.severity != Severity::ok)
    interp_.call({info_label_, "configure", "-background", "yellow", "-font", "20"});
}

void SimulationPage::remove_run_output() {
  std::vector<tcl::Word> words{canvas_, "delete"};
  for (std::string_view tag : label_tags()) words.emplace_back(tag);
  interp_.call(words);
  if (plot_window_) plot_window_->close();
}

void SimulationPage::show_warnings(const std::vector<std::string>& warnings) {
  std::string text;
  for (const std::string& w : warnings) text += (text.empty() ? "" : "\n") + w + ".";
  // Wrapped to the width of the settings beside the picture.
  const std::string wrap = interp_.call({"winfo", "reqwidth", settings_frame_});
  interp_.call({run_warning_, "configure", "-text", text, "-wraplength", wrap});
}

void SimulationPage::draw_picture_labels(const LabelValues& v) {
  for (const PictureLabel& l : picture_labels(v, controller_.settings().picture_scaling_factor)) {
    interp_.call({canvas_, "create", "text", l.x, l.y, "-text", l.text, "-fill", l.colour, "-font",
                  l.font, "-tags", l.tag});
  }
}

void SimulationPage::run_simulation() {
  AppState& st = state();

  // Name. A name the field's check refuses never reaches a path: the field's default takes
  // its place, as when the user leaves the field with it.
  std::string name = name_input_->get();
  if (name.empty()) {
    name = "1";
    name_input_->set(name);
  } else if (file_name_problem(name)) {
    name = kDefaultName;
    name_input_->set(name);
    name_input_->get();  // the check runs again and clears the error text
  }
  // Start-up sets the base folder; until it has, results go beside the program.
  const std::string folder = results_folder(
      st.results_base_folder.empty() ? results_base_folder() : st.results_base_folder, name);

  // Folder check before the first completed run.
  if (st.run_counter == 0) {
    if (const auto in_use = lock_results_folder(folder, results_lock_)) {
      show_status(*in_use);
      return;
    }
    const FolderCheck check = folder_check(folder, st.run_counter, ask_);
    if (!check.go) {
      if (check.status) show_status(*check.status);
      return;
    }
  }

  // Timer, then the settings as read.
  const auto start = RunClock::now();
  SimulationSettings s;
  s.name = name;
  s.system = system_select_->get();
  s.mode = mode_select_->get();
  s.F_Lh = feed_flow_input_->get();
  s.zF = feed_composition_input_->get();
  s.TF_C = feed_temperature_input_->get();
  s.R = reflux_ratio_input_->get();
  s.stages = static_cast<int>(std::trunc(stages_input_->get()));
  s.reboiler_power_kW = reboiler_power_input_->get();
  s.reboiler_efficiency_pct = reboiler_efficiency_input_->get();
  if (!find_system(s.system)) return;  // the menu offers known systems only

  // Solve and judge.
  const RunReport run = solve_run(s, *out_, start);
  if (run.failed) {
    show_status({Severity::error, "Invalid Settings, Simulation Failed!"});
    show_warnings({});
    if (st.run_counter != 0) remove_run_output();
    return;
  }

  // Figure, tables and labels; then presentation and storage.
  const CompletedRun done = complete_run(run, st.run_counter + 1, *out_);
  if (st.run_counter != 0) remove_run_output();
  plot_window_.reset();
  plot_window_ = std::make_unique<PlotWindow>(interp_, done.figure, "Distillation Plots",
                                              "1200x600", controller_.icon_image());
  draw_picture_labels(done.labels);
  const auto statuses = save_results(folder, name, st.run_counter, save_figure_png(done.figure),
                                     done.tables, run.runtime_s, &kept_workbook_);
  for (const Outcome& status : statuses) show_status(status);
  show_warnings(run.warnings);

  // Closing.
  name_input_->disable();
  interp_.call({restore_button_, "state", "!disabled"});
  st.record_completed_run(run.settings);
  controller_.fit_minimum_size();
  if (run_listener_) run_listener_(run);
}

}  // namespace velmora
