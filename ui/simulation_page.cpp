// The simulation page: its layout, the range tables applied on mode and system changes, the
// restore of the last run's settings, the settings as read and what a run shows on the page
// (status, warnings, the picture's labels). run_simulation is in simulation_run.cpp.
#include "ui/simulation_page.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "column/app_state.hpp"
#include "column/case_check.hpp"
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

// The words of a text in lines no wider than `width` pixels as `measure` counts them; a word
// wider than a line stands alone on its line.
std::vector<std::string> wrap_words(const std::string& text, int width,
                                    const std::function<int(const std::string&)>& measure) {
  std::vector<std::string> lines;
  std::string line, word;
  auto flush_word = [&] {
    if (word.empty()) return;
    const std::string joined = line.empty() ? word : line + " " + word;
    if (line.empty() || measure(joined) <= width) {
      line = joined;
    } else {
      lines.push_back(line);
      line = word;
    }
    word.clear();
  };
  for (char c : text + " ") {
    if (c == ' ') {
      flush_word();
    } else if (c == '\n') {
      flush_word();
      lines.push_back(line);
      line.clear();
    } else {
      word += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The bounds the inputs start with: the first system's Lab table with the feed temperature
// open up to 90 \u00b0C, as classes have always seen it, until a mode or system is chosen.
InputRanges startup_ranges() {
  InputRanges r = all_systems().front()->lab_ranges;
  r.TF_C.maximum = Number::integer(90);
  return r;
}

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
      run_cmd_(interp, "run_simulation",
               [this](tcl::Args) {
                 run_simulation();
                 return std::string();
               }),
      tip_cmd_(interp, "warning_tip", [this](tcl::Args args) {
        const std::string what = args.empty() ? "" : Tcl_GetString(args[0]);
        // A Tab stop only while there is something to read.
        if (what == "focusable") return std::string(warning_text_.empty() ? "0" : "1");
        show_warning_tip(what == "show");
        return std::string();
      }) {
  ask_ = [this](const YesNoQuestion& q) {
    const bool warning = q.title == "Warning";
    // Escape presses the message box's No.
    return interp_.call({"tk_messageBox", "-type", "yesno", "-icon",
                         warning ? "warning" : "question", "-title", q.title, "-message", q.text,
                         "-detail", q.detail, "-default", q.default_yes ? "yes" : "no", "-parent",
                         interp_.call({"winfo", "toplevel", path()})}) == "yes";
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
  applied_mode_ = kLab;
  mode_select_ = std::make_unique<Dropdown>(interp_, page, mode_names(), "Simulation Mode", 15,
                                            [this](const std::string& mode) { change_mode(mode); });
  interp_.call({"grid", mode_select_->path(), "-row", 0, "-column", 0});

  // Status line.
  info_label_ = interp_.child_path(page, "info_label");
  interp_.call({"label", info_label_, "-text", "No Run Yet", "-font", "20"});
  interp_.call({"grid", info_label_, "-row", 0, "-column", 1, "-columnspan", 2});
  // The page's white: the theme's palette makes every classic label white after start-up.
  status_background_ = "white";
  // Under it, in the otherwise empty row 1, what is doubtful about the last run. Its height
  // stays that of kWarningLines lines, so that nothing below it moves between runs.
  run_warning_ = interp_.child_path(page, "run_warning");
  interp_.call({"label", run_warning_, "-text", "", "-foreground", kWarningColour, "-background",
                "white", "-justify", "left", "-anchor", "nw", "-height", kWarningLines, "-font",
                "TkDefaultFont"});
  interp_.call({"grid", run_warning_, "-row", 1, "-column", 1, "-columnspan", 2, "-sticky", "we"});
  interp_.call({"bind", run_warning_, "<Enter>", tcl::list({tip_cmd_.name(), "show"})});
  interp_.call({"bind", run_warning_, "<Leave>", tcl::list({tip_cmd_.name(), "hide"})});
  // The whole text by keyboard too: Tab reaches the lines while they say something, and the
  // tip shows while they have the focus.
  interp_.call({run_warning_, "configure", "-takefocus", tcl::list({tip_cmd_.name(), "focusable"}),
                "-highlightthickness", 1, "-highlightcolor", "#348ABD", "-highlightbackground",
                "white"});
  interp_.call({"bind", run_warning_, "<FocusIn>", tcl::list({tip_cmd_.name(), "show"})});
  interp_.call({"bind", run_warning_, "<FocusOut>", tcl::list({tip_cmd_.name(), "hide"})});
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
  applied_system_ = std::string(all_systems().front()->name);
  system_select_ =
      std::make_unique<SystemChooser>(interp_, header_frame_, "Binary Distillation System",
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
  // The inputs in traversal order (the name and the run button follow). The first system's defaults
  // and captions from the settings table, within the bounds the page starts with until a mode or
  // system is chosen.
  const BinarySystem& first = *all_systems().front();
  const InputRanges bounds = startup_ranges();
  for (const SettingGroup group : {SettingGroup::feed, SettingGroup::column}) {
    const std::vector<Setting> settings = settings_in(group);
    for (std::size_t i = 0; i < settings.size(); ++i) {
      const Setting s = settings[i];
      NumberInput::Options o;
      o.display_bounds = true;
      o.unit = with_unit(s, "");
      o.caption_with_bounds = [s](const std::string& caption, Number lo, Number hi) {
        return setting_caption_with_range(s, caption, Range{lo, hi});
      };
      const Range r = setting_range(bounds, s);
      auto in = std::make_unique<NumberInput>(
          interp_, group == SettingGroup::feed ? feed_frame_ : column_frame_,
          setting_default(first, s), r.minimum, r.maximum, setting_caption(s, first.mvc_symbol),
          std::move(o));
      // Two to a row within the group's frame, in page order.
      const int place = static_cast<int>(i);
      interp_.call({"grid", in->path(), "-row", place / 2, "-column", place % 2, "-padx",
                    place % 2 == 0 ? tcl::list({10, 10}) : tcl::list({0, 10})});
      inputs_[static_cast<std::size_t>(s)] = std::move(in);
    }
  }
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
  // With hundreds of systems, only the widest short name is laid out: measured alone in each
  // font the labels use.
  std::set<std::string> fonts;
  for (const PictureLabel& l : picture_labels(widest_label_values(""), pic)) fonts.insert(l.font);
  std::string widest;
  int widest_px = -1;
  std::set<std::string_view> seen;
  for (const BinarySystem* sys : all_systems()) {
    if (!seen.insert(sys->mvc_symbol).second) continue;
    for (const std::string& font : fonts) {
      const int w = std::stoi(interp_.call({"font", "measure", font, sys->mvc_symbol}));
      if (w > widest_px) {
        widest_px = w;
        widest = std::string(sys->mvc_symbol);
      }
    }
  }
  {
    for (const PictureLabel& l : picture_labels(widest_label_values(widest), pic)) {
      const int w = std::stoi(interp_.call({"font", "measure", l.font, l.text}));
      const int h = std::stoi(interp_.call({"font", "metrics", l.font, "-linespace"}));
      left = std::min(left, l.x - (w + 1) / 2 - kSlack);
      right = std::max(right, l.x + (w + 1) / 2 + kSlack);
      top = std::min(top, l.y - (h + 1) / 2 - kSlack);
      bottom = std::max(bottom, l.y + (h + 1) / 2 + kSlack);
    }
  }
  // A line under the labels for the caption naming the run the picture shows.
  bottom += std::stoi(interp_.call({"font", "metrics", "TkCaptionFont", "-linespace"})) + 6;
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
  update_picture_caption();
  if (mode_listener_) mode_listener_(mode);
}

void SimulationPage::apply_lab_ranges() {
  apply_ranges(kLab);
}

void SimulationPage::apply_design_ranges() {
  apply_ranges(kDesign);
}

void SimulationPage::apply_ranges(const std::string& mode) {
  if (mode != applied_mode_ || change_system_switch_) {
    const std::string system = system_select_->get();
    const auto ranges = input_ranges(mode, system);
    if (const BinarySystem* sys = find_system(system); ranges && sys) apply_bounds(*ranges, *sys);
  }
  applied_mode_ = mode;
}

void SimulationPage::apply_bounds(const InputRanges& ranges, const BinarySystem& sys) {
  for (Setting s : kPageOrder) {
    NumberInput& in = input(s);
    const Range r = setting_range(ranges, s);
    in.update_bounds(r.minimum, r.maximum);
    in.update_label(setting_caption(s, sys.mvc_symbol));
    in.set_default(setting_default(sys, s));
  }
}

InputRanges SimulationPage::ranges_in_force() const {
  InputRanges r{};
  for (Setting s : kPageOrder) r.*setting_info(s).range = {input(s).minimum(), input(s).maximum()};
  return r;
}

void SimulationPage::change_system(const std::string& system) {
  if (system != applied_system_) {
    SwitchOn on(change_system_switch_);
    change_mode(mode_select_->get());
    if (const BinarySystem* sys = find_system(system)) {
      for (Setting s : kPageOrder) {
        // Start-up shows the feed temperature as the whole number "25"; choosing a system
        // writes it as the real 25.0, as classes have always seen it.
        const Number d = setting_default(*sys, s);
        input(s).set(s == Setting::TF_C ? Number::real(d.value) : d);
      }
    }
  }
  applied_system_ = system;
  update_picture_caption();
  if (system_listener_) system_listener_(system);
}

void SimulationPage::choose_system(const std::string& system) {
  system_select_->set(system);
  change_system(system_select_->get());
}

void SimulationPage::systems_changed() {
  system_select_->refresh();
  make_room_for_labels();
}

std::string SimulationPage::picture_caption() const {
  if (!shown_run_) return {};
  return interp_.call({canvas_, "itemcget", "run_caption_text", "-text"});
}

void SimulationPage::update_picture_caption() {
  interp_.call({canvas_, "delete", "run_caption"});
  // The labels are the last run's; once the form names another system or mode, the picture
  // says which run it shows.
  if (!shown_run_ ||
      (shown_run_->system == system_select_->get() && shown_run_->mode == mode_select_->get()))
    return;
  const std::string text = "Run #" + std::to_string(shown_run_->number) + " \u00b7 " +
                           shown_run_->system + " \u00b7 " +
                           std::string(mode_short_name(shown_run_->mode));
  const auto region =
      tcl::split_list(interp_.get(), interp_.call_obj({canvas_, "cget", "-scrollregion"}).get());
  const int left = region.size() == 4 ? std::stoi(region[0]) : 0;
  const int bottom = region.size() == 4 ? std::stoi(region[3])
                                        : std::stoi(interp_.call({"winfo", "reqheight", canvas_}));
  interp_.call({canvas_, "create", "text", left + 4, bottom - 3, "-anchor", "sw", "-text", text,
                "-fill", "#333333", "-font", "TkCaptionFont", "-tags",
                tcl::list({"run_caption", "run_caption_text"})});
  const auto b =
      tcl::split_list(interp_.get(), interp_.call_obj({canvas_, "bbox", "run_caption_text"}).get());
  if (b.size() == 4)
    interp_.call({canvas_, "create", "rectangle", std::stoi(b[0]) - 3, std::stoi(b[1]) - 1,
                  std::stoi(b[2]) + 3, std::stoi(b[3]) + 1, "-fill", "#FFF3C4", "-outline",
                  "#C9A227", "-tags", "run_caption"});
  interp_.call({canvas_, "raise", "run_caption_text"});
}

std::vector<std::string> SimulationPage::write_settings(const SimulationSettings& settings,
                                                        const InputRanges& ranges) {
  const BinarySystem* sys = find_system(settings.system);
  if (!sys) return {};
  mode_select_->set(settings.mode);
  system_select_->set(settings.system);
  apply_bounds(ranges, *sys);
  applied_mode_ = settings.mode;
  applied_system_ = settings.system;
  if (mode_listener_) mode_listener_(settings.mode);
  if (system_listener_) system_listener_(settings.system);
  // A value outside the range given goes in at the nearest bound, and a line says which one
  // moved; the other values go in as they were.
  std::vector<std::string> moved;
  for (Setting s : kPageOrder) {
    NumberInput& in = input(s);
    const double v = setting_value(settings, s);
    const Number lo = in.minimum(), hi = in.maximum();
    if (v >= lo.value && v <= hi.value) {
      in.set_text(setting_text(s, v));
      continue;
    }
    const Number bound = v < lo.value ? lo : hi;
    in.set(bound);
    moved.push_back(setting_caption(s, sys->mvc_symbol) + " " + setting_text(s, v) +
                    " was outside " + number_text(lo) + "\u2013" + number_text(hi) +
                    " and is set to " + number_text(bound));
  }
  // The picture still shows the last run: its caption says so when the mode or system differ.
  update_picture_caption();
  return moved;
}

void SimulationPage::restore_last_settings() {
  if (!ask_({"Restore Option",
             "Restore Settings From Last Run?\nSimulation Mode, System, Feed Settings, and Column "
             "Settings Will ALL be Restored.",
             "", true}))
    return;
  AppState& st = state();
  if (!st.last_run) return;  // the button is enabled by the first completed run
  std::vector<std::string> moved;
  {
    SwitchOn on(restore_settings_switch_);
    // The last run's mode and system bring their ranges back.
    moved = write_settings(*st.last_run, *input_ranges(st.last_run->mode, st.last_run->system));
  }
  if (!moved.empty()) {
    std::string text = "Restored";
    for (const std::string& m : moved) text += "; " + m;
    interp_.call({info_label_, "configure", "-text", text});
    controller_.fit_minimum_size();
  }
}

// ---- The run ----

SimulationSettings SimulationPage::read_settings(std::vector<std::string>* replaced) const {
  SimulationSettings s;
  s.name = name_input_->entry_text();
  s.system = system_select_->get();
  s.mode = mode_select_->get();
  const BinarySystem& sys = find_system(s.system) ? *find_system(s.system) : *all_systems().front();
  for (Setting setting : kPageOrder) {
    const NumberInput& in = input(setting);
    const std::string text = in.entry_text();
    const double lo = in.minimum().value, hi = in.maximum().value;
    const auto typed = read_entry_number(text);
    double used = typed.value_or(NAN);
    std::string why;
    // The value used, written as the page writes a bound or a default.
    auto nearest_bound = [&](double v) { return v < lo ? in.minimum() : in.maximum(); };
    if (const auto& before = in.typed_before_replaced(); before && typed) {
      // Leaving the entry (a click on Run, Tab) put this value in place of the user's text.
      const auto was = read_entry_number(*before);
      const std::string reason =
          before->find_first_not_of(" \t") == std::string::npos ? std::string("the entry was empty")
          : !was ? "'" + echo_text(*before) + "' is not a number"
                 : echo_text(*before) + " is outside " +
                       with_unit(setting,
                                 number_text(in.minimum()) + "\u2013" + number_text(in.maximum()));
      why = reason + " \u2014 the run used " + with_unit(setting, text);
    } else if (!typed) {
      Number d = setting_default(sys, setting);
      if (d.value < lo || d.value > hi) d = nearest_bound(d.value);
      used = d.value;
      why = (text.find_first_not_of(" \t") == std::string::npos
                 ? std::string("the entry is empty")
                 : "'" + echo_text(text) + "' is not a number") +
            " \u2014 the run used the default " + with_unit(setting, number_text(d));
    } else if (*typed < lo || *typed > hi) {
      const Number bound = nearest_bound(*typed);
      used = bound.value;
      why = echo_text(text) + " is outside " +
            with_unit(setting, number_text(in.minimum()) + "\u2013" + number_text(in.maximum())) +
            " \u2014 the run used " + with_unit(setting, number_text(bound));
    } else if (setting_info(setting).whole && *typed != std::trunc(*typed)) {
      used = std::trunc(*typed);
      why = echo_text(text) + " is not a whole number \u2014 the run used " +
            number_text(static_cast<long long>(used));
    }
    set_setting(s, setting, used);
    if (replaced && !why.empty())
      replaced->push_back(setting_caption(setting, sys.mvc_symbol) + ": " + why);
  }
  return s;
}

void SimulationPage::show_status(const Outcome& status) {
  interp_.call({info_label_, "configure", "-text", status.text, "-background",
                status.severity != Severity::ok ? "yellow" : status_background_, "-font", "20"});
}

void SimulationPage::remove_run_output() {
  std::vector<tcl::Word> words{canvas_, "delete"};
  for (std::string_view tag : label_tags()) words.emplace_back(tag);
  interp_.call(words);
  if (plot_window_) plot_window_->close();
  shown_run_.reset();
  update_picture_caption();
}

void SimulationPage::show_warnings(const std::vector<std::string>& warnings) {
  warning_text_.clear();
  for (const std::string& w : warnings)
    warning_text_ += (warning_text_.empty() ? "" : "\n") + w + ".";
  // Wrapped to the width of the settings beside the picture, at most kWarningLines lines; a
  // text that needs more ends its last line in an ellipsis, and the tip holds all of it.
  const int width = std::stoi(interp_.call({"winfo", "reqwidth", settings_frame_}));
  const auto measure = [this](const std::string& t) {
    return std::stoi(interp_.call({"font", "measure", "TkDefaultFont", t}));
  };
  std::vector<std::string> lines = wrap_words(warning_text_, width, measure);
  if (lines.size() > static_cast<std::size_t>(kWarningLines)) {
    lines.resize(kWarningLines);
    std::string& last = lines.back();
    while (!last.empty() && measure(last + " \u2026") > width) {
      last.pop_back();
      // Never leave half of a UTF-8 sequence.
      while (!last.empty() && (static_cast<unsigned char>(last.back()) & 0xC0) == 0x80)
        last.pop_back();
      if (!last.empty() && static_cast<unsigned char>(last.back()) >= 0xC0) last.pop_back();
    }
    last += " \u2026";
  }
  std::string shown;
  for (const std::string& l : lines) shown += (shown.empty() ? "" : "\n") + l;
  interp_.call({run_warning_, "configure", "-text", shown});
  show_warning_tip(false);
}

void SimulationPage::show_warning_tip(bool show) {
  if (!warning_tip_.empty() && interp_.call({"winfo", "exists", warning_tip_}) == "1")
    interp_.call({"destroy", warning_tip_});
  warning_tip_.clear();
  if (!show || warning_text_.empty()) return;
  // A borderless window under the area with the whole text.
  warning_tip_ = run_warning_ + ".tip";
  interp_.call({"toplevel", warning_tip_, "-class", interp_.call({"winfo", "class", "."}),
                "-background", kWarningColour});
  interp_.call({"wm", "overrideredirect", warning_tip_, 1});
  const std::string text = warning_tip_ + ".text";
  interp_.call({"label", text, "-text", warning_text_, "-justify", "left", "-background", "#FFFDE7",
                "-foreground", "black", "-wraplength",
                interp_.call({"winfo", "reqwidth", settings_frame_}), "-font", "TkDefaultFont"});
  interp_.call({"pack", text, "-padx", 1, "-pady", 1});
  const int x = std::stoi(interp_.call({"winfo", "rootx", run_warning_}));
  const int y = std::stoi(interp_.call({"winfo", "rooty", run_warning_})) +
                std::stoi(interp_.call({"winfo", "height", run_warning_}));
  interp_.call({"wm", "geometry", warning_tip_, "+" + std::to_string(x) + "+" + std::to_string(y)});
}

void SimulationPage::draw_picture_labels(const LabelValues& v) {
  for (const PictureLabel& l : picture_labels(v, controller_.settings().picture_scaling_factor)) {
    interp_.call({canvas_, "create", "text", l.x, l.y, "-text", l.text, "-fill", l.colour, "-font",
                  l.font, "-tags", l.tag});
  }
}

Outcome save_status_shown(const std::vector<Outcome>& statuses, const std::string& folder_shown) {
  // The last text, after the first line of each failure before it, so that no failed save
  // goes unseen; yellow when any of the steps needs a look, plain otherwise. A last step that
  // did not fail is the run's saved text: it names the folder its files went to, on its second
  // line.
  Outcome shown;
  for (std::size_t k = 0; k < statuses.size(); ++k) {
    const Outcome& status = statuses[k];
    if (status.severity != Severity::ok) shown.severity = status.severity;
    if (k + 1 < statuses.size()) {
      if (status.failed()) shown.text += status.text.substr(0, status.text.find('\n')) + "\n";
      continue;
    }
    std::string last = status.text;
    if (!status.failed())
      last.insert(std::min(last.find('\n'), last.size()), "\nSaved in " + folder_shown);
    shown.text += last;
  }
  return shown;
}

}  // namespace velmora
