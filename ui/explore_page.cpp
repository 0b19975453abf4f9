// The Explore page: layout, sliders held to the mode's ranges and stepped at the simulation
// page's precision, frames made one at a time (on a worker thread when they are slow), the pin
// and the hand-over of the values to the simulation page.
#include "ui/explore_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "column/number_text.hpp"
#include "column/run.hpp"
#include "platform/paths.hpp"
#include "thermo/systems.hpp"
#include "ui/app.hpp"
#include "ui/photo.hpp"

namespace velmora {
namespace {

const std::string kLab(kLabMode);
const std::string kDesign(kDesignMode);
const char* kFocusColour = "#348ABD";
const char* kFailedText = "Simulation Failed: no usable column at these settings";

// The figure's shape; a frame smaller than this (not laid out yet) renders at it instead.
constexpr int kFallbackWidth = 1200;
constexpr int kFallbackHeight = 600;

int to_int(tcl::Args args, std::size_t i) {
  int v = 0;
  if (i >= args.size() || Tcl_GetIntFromObj(nullptr, args[i], &v) != TCL_OK) return 0;
  return v;
}

double to_double(tcl::Args args, std::size_t i) {
  double v = 0;
  if (i >= args.size() || Tcl_GetDoubleFromObj(nullptr, args[i], &v) != TCL_OK) return NAN;
  return v;
}

int decimals(ExploreSetting s) {
  const double step = explore_step(s);
  return step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
}

// The value as the simulation page would show a typed value of this precision; a value
// taken over with more digits shows them all.
std::string shown_text(ExploreSetting s, double v) {
  const std::string text = fixed_text(v, decimals(s));
  if (std::strtod(text.c_str(), nullptr) == v) return text;
  return number_text(Number::real(v));
}

// The value as a user would type it: "45" for whole steps, "2.87" otherwise.
Number typed(ExploreSetting s, double v) {
  if (decimals(s) == 0 && v == std::trunc(v)) return Number::integer(static_cast<long long>(v));
  return Number::real(v);
}

struct SettingText {
  const char* caption;
  const char* unit;
};

SettingText setting_text(ExploreSetting s) {
  switch (s) {
    case ExploreSetting::feed_rate:
      return {"Feed Rate", " L/h"};
    case ExploreSetting::feed_composition:
      return {"Feed EtOH mole fraction", ""};
    case ExploreSetting::feed_temperature:
      return {"Feed Temperature", "\u00b0C"};
    case ExploreSetting::reboiler_power:
      return {"Reboiler Power", " kW"};
    case ExploreSetting::reflux_ratio:
      return {"Reflux Ratio", ""};
    case ExploreSetting::reboiler_efficiency:
      return {"Reboiler Efficiency", "%"};
    case ExploreSetting::stages:
      return {"Number of Stages", ""};
  }
  return {"", ""};
}

Range range_in(const InputRanges& r, ExploreSetting s) {
  switch (s) {
    case ExploreSetting::feed_rate:
      return r.F_Lh;
    case ExploreSetting::feed_composition:
      return r.zF;
    case ExploreSetting::feed_temperature:
      return r.TF_C;
    case ExploreSetting::reboiler_power:
      return r.reboiler_power_kW;
    case ExploreSetting::reflux_ratio:
      return r.R;
    case ExploreSetting::reboiler_efficiency:
      return r.reboiler_efficiency_pct;
    case ExploreSetting::stages:
      return r.stages;
  }
  return {};
}

// Snapped to the step (the nearest value a user of that precision could type), within range.
double snapped(ExploreSetting s, double v, const Range& r) {
  const double step = explore_step(s);
  const std::string text = fixed_text(std::round(v / step) * step, decimals(s));
  return std::clamp(std::strtod(text.c_str(), nullptr), r.minimum.value, r.maximum.value);
}

bool same_settings(const SimulationSettings& a, const SimulationSettings& b) {
  return a.system == b.system && a.mode == b.mode && a.F_Lh == b.F_Lh && a.zF == b.zF &&
         a.TF_C == b.TF_C && a.R == b.R && a.stages == b.stages &&
         a.reboiler_power_kW == b.reboiler_power_kW &&
         a.reboiler_efficiency_pct == b.reboiler_efficiency_pct;
}

}  // namespace

double explore_step(ExploreSetting setting) {
  switch (setting) {
    case ExploreSetting::feed_composition:
    case ExploreSetting::reflux_ratio:
      return 0.01;
    case ExploreSetting::reboiler_power:
      return 0.1;
    default:
      return 1;
  }
}

std::string pinned_label(const SimulationSettings& pinned, const SimulationSettings& current) {
  // Each setting as the column picture names it, with the pinned value, where it differs.
  struct Part {
    bool differs;
    std::string text;
  };
  using S = ExploreSetting;
  const Part parts[] = {
      {pinned.mode != current.mode,
       pinned.mode == kLabMode ? "Lab" : pinned.mode == kDesignMode ? "Design" : pinned.mode},
      {pinned.F_Lh != current.F_Lh, "F " + shown_text(S::feed_rate, pinned.F_Lh) + " L/h"},
      {pinned.zF != current.zF, "zF " + shown_text(S::feed_composition, pinned.zF)},
      {pinned.TF_C != current.TF_C,
       "TF " + shown_text(S::feed_temperature, pinned.TF_C) + " \u00b0C"},
      {pinned.reboiler_power_kW != current.reboiler_power_kW,
       "RP " + shown_text(S::reboiler_power, pinned.reboiler_power_kW) + " kW"},
      {pinned.R != current.R, "R " + shown_text(S::reflux_ratio, pinned.R)},
      {pinned.reboiler_efficiency_pct != current.reboiler_efficiency_pct,
       "RP_eff " + shown_text(S::reboiler_efficiency, pinned.reboiler_efficiency_pct) + "%"},
      {pinned.stages != current.stages, "N " + std::to_string(pinned.stages)},
  };
  std::string text;
  for (const Part& p : parts)
    if (p.differs) text += (text.empty() ? "" : ", ") + p.text;
  return "pinned: " + (text.empty() ? std::string("same settings") : text);
}

std::string ratio_text(double ratio, int decimals) {
  // Infinite where R_min is 0 (any reflux is above it); undefined where there is no R_min.
  if (std::isfinite(ratio)) return fixed_text(ratio, decimals);
  return ratio > 0 ? "\u221e" : "\u2013";
}

plot::Figure readable_figure(plot::Figure figure, int width_px, int height_px) {
  // Below this many pixels an inch the 10 pt text of the full sheet would shrink under 11 px:
  // the figure is drawn as a smaller sheet instead, its text keeping that size.
  constexpr double kMinPixelsPerInch = 80;
  const double px_per_in =
      std::min(width_px / figure.width_in, height_px / figure.height_in);
  if (px_per_in > 0 && px_per_in < kMinPixelsPerInch) {
    const double k = px_per_in / kMinPixelsPerInch;
    figure.width_in *= k;
    figure.height_in *= k;
  }
  return figure;
}

plot::Figure failed_figure(const std::string& mvc, const std::string& reason) {
  plot::Figure empty = build_empty_figure(mvc);
  // The reason stands in the middle of the empty axes, where the eye looks for the column.
  if (!reason.empty() && empty.panels.size() > 1) {
    empty.panels[1].note = reason + ".";
    empty.panels[1].note_at = plot::Corner::center;
  }
  return empty;
}

ExploreFrame make_explore_frame(const SimulationSettings& settings, const PinnedOverlay* pinned,
                                const EquilibriumCurve& curve, int width_px, int height_px) {
  const auto start = RunClock::now();
  ExploreFrame f;
  f.settings = settings;
  // Explore prints nothing: the run's diagnostic lines are dropped.
  std::ostringstream quiet;
  const RunReport run = solve_run(settings, quiet, start);
  const std::string mvc = run.sys ? std::string(run.sys->mvc_symbol) : "EtOH";
  f.failed = run.failed;
  if (run.failed) {
    f.status = kFailedText;
    f.reason = std::string(failure_reason(run.failure));
    f.plot = failed_figure(mvc, f.reason);
    f.image = plot::render(readable_figure(f.plot, width_px, height_px), width_px, height_px);
  } else {
    const ColumnLimits limits = column_limits(run, curve);
    // Compositions without solver noise, and never a signed zero: "0.0000" as on the picture.
    const auto fraction = [](double v) {
      std::string t = fixed_text(without_noise(v), 4);
      if (t.front() == '-' && t.find_first_not_of("-0.") == std::string::npos) t.erase(0, 1);
      return t;
    };
    f.status = "xD = " + fraction(run.state.xD) + "   xB = " + fraction(run.xB) +
               "   D = " + fixed_text(run.state.D, 4) +
               " mol/s   B = " + fixed_text(run.state.B, 4) +
               " mol/s   Qc = " + fixed_text(run.Qc, 2) + " kW   Qr = " + fixed_text(run.Qr, 2) +
               " kW   R/R_min = " + ratio_text(limits.R_over_R_min, 2);
    f.warnings = run.warnings;
    f.figure = figure_data(run);
    f.plot = build_figure(*f.figure, pinned);
    f.image = plot::render(readable_figure(f.plot, width_px, height_px), width_px, height_px);
  }
  f.seconds = std::chrono::duration<double>(RunClock::now() - start).count();
  return f;
}

ExplorePage::ExplorePage(tcl::Interp& interp, const std::string& container,
                         MainApplication& controller)
    : interp_(interp),
      controller_(controller),
      frame_(interp, container, "explore_page"),
      timers_(interp),
      slider_cmd_(interp, "explore_slider",
                  [this](tcl::Args args) {
                    const int i = to_int(args, 0);
                    if (i < 0 || i >= static_cast<int>(sliders_.size()))
                      throw tcl::Error("no such slider");
                    set_value(sliders_[static_cast<std::size_t>(i)].setting, to_double(args, 1));
                    return std::string();
                  }),
      key_cmd_(interp, "explore_key",
               [this](tcl::Args args) {
                 const int i = to_int(args, 0);
                 if (i < 0 || i >= static_cast<int>(sliders_.size()))
                   throw tcl::Error("no such slider");
                 const ExploreSetting s = sliders_[static_cast<std::size_t>(i)].setting;
                 const std::string key = args.size() > 1 ? Tcl_GetString(args[1]) : "";
                 if (key == "home" || key == "end")
                   go_to_end(s, key == "end");
                 else
                   step(s, to_int(args, 1));
                 return std::string();
               }),
      configure_cmd_(interp, "explore_configure",
                     [this](tcl::Args args) {
                       const int w = to_int(args, 0), h = to_int(args, 1);
                       if (w == figure_width_ && h == figure_height_) return std::string();
                       figure_width_ = w;
                       figure_height_ = h;
                       if (drawn_) request_frame();
                       return std::string();
                     }),
      pin_cmd_(interp, "explore_pin",
               [this](tcl::Args) {
                 pin();
                 return std::string();
               }),
      clear_pin_cmd_(interp, "explore_clear_pin",
                     [this](tcl::Args) {
                       clear_pin();
                       return std::string();
                     }),
      use_cmd_(interp, "explore_use", [this](tcl::Args) {
        use_on_simulation_page();
        return std::string();
      }) {
  const std::string& page = path();
  interp_.call({page, "configure", "-background", "white"});
  // Controls on the left, the figure takes the rest; the results line runs under both.
  interp_.call({"grid", "columnconfigure", page, 1, "-weight", 1});
  interp_.call({"grid", "rowconfigure", page, 0, "-weight", 1});
  settings_.system = std::string(all_systems().front()->name);
  settings_.mode = kLab;
  build_controls();
  build_sliders();
  build_figure_and_status();
  apply_ranges();
  update_buttons();
}

ExplorePage::~ExplorePage() {
  // A frame on the worker thread reads the page's curves and pin: wait for it.
  if (worker_.valid()) worker_.wait();
  frame_.destroy();
  delete_photo(interp_, photo_);
}

void ExplorePage::build_controls() {
  controls_ = interp_.child_path(path(), "controls");
  interp_.call({"frame", controls_, "-background", "white"});
  interp_.call({"grid", controls_, "-row", 0, "-column", 0, "-sticky", "nsw", "-padx",
                tcl::list({10, 5}), "-pady", 5});

  std::vector<std::string> systems;
  std::size_t longest = 0;
  for (const BinarySystem* sys : all_systems()) {
    systems.emplace_back(sys->name);
    longest = std::max(longest, sys->name.size());
  }
  mode_select_ = std::make_unique<Dropdown>(
      interp_, controls_, std::vector<std::string>{kLab, kDesign}, "Simulation Mode", 15,
      [this](const std::string& m) { change_mode(m); });
  interp_.call({"grid", mode_select_->path(), "-row", 0, "-column", 0, "-sticky", "w"});
  system_select_ = std::make_unique<Dropdown>(
      interp_, controls_, systems, "Binary Distillation System", static_cast<int>(longest),
      [this](const std::string& s) { change_system(s); });
  interp_.call({"grid", system_select_->path(), "-row", 1, "-column", 0, "-sticky", "w", "-pady",
                tcl::list({2, 4})});
}

void ExplorePage::build_sliders() {
  sliders_frame_ = interp_.child_path(controls_, "sliders");
  interp_.call({"ttk::labelframe", sliders_frame_, "-text", "Settings"});
  interp_.call({"grid", sliders_frame_, "-row", 2, "-column", 0, "-sticky", "nsew"});
  interp_.call({"grid", "columnconfigure", sliders_frame_, 1, "-weight", 1});
  int i = 0;
  for (ExploreSetting s : kExploreSettings) {
    Slider sl;
    sl.setting = s;
    const int row = 2 * i;
    sl.caption = interp_.child_path(sliders_frame_, "caption");
    interp_.call({"ttk::label", sl.caption, "-text", setting_text(s).caption});
    interp_.call({"grid", sl.caption, "-row", row, "-column", 0, "-columnspan", 2, "-sticky", "w",
                  "-padx", 5, "-pady", tcl::list({3, 0})});
    sl.value = interp_.child_path(sliders_frame_, "value");
    interp_.call({"ttk::label", sl.value, "-text", "", "-font", "TkHeadingFont"});
    interp_.call({"grid", sl.value, "-row", row, "-column", 2, "-sticky", "e", "-padx", 5, "-pady",
                  tcl::list({3, 0})});
    sl.low = interp_.child_path(sliders_frame_, "low");
    interp_.call({"ttk::label", sl.low, "-text", "", "-foreground", "#555555"});
    interp_.call({"grid", sl.low, "-row", row + 1, "-column", 0, "-sticky", "e", "-padx",
                  tcl::list({5, 2})});
    sl.position = std::make_unique<TclVar>(interp_, "explore_position", "0");
    sl.scale = interp_.child_path(sliders_frame_, "scale");
    interp_.call({"ttk::scale", sl.scale, "-orient", "horizontal", "-length", 180, "-variable",
                  sl.position->name(), "-command", tcl::list({slider_cmd_.name(), i}), "-takefocus",
                  1});
    interp_.call({"grid", sl.scale, "-row", row + 1, "-column", 1, "-sticky", "we"});
    sl.high = interp_.child_path(sliders_frame_, "high");
    interp_.call({"ttk::label", sl.high, "-text", "", "-foreground", "#555555"});
    interp_.call({"grid", sl.high, "-row", row + 1, "-column", 2, "-sticky", "w", "-padx",
                  tcl::list({2, 5})});
    // The keys step at the value's precision; "break" keeps the scale's own bindings out.
    struct Key {
      const char* event;
      tcl::Word arg;
    };
    const Key keys[] = {{"<Left>", -1},  {"<Right>", 1},  {"<Down>", -1},     {"<Up>", 1},
                        {"<Prior>", 10}, {"<Next>", -10}, {"<Home>", "home"}, {"<End>", "end"}};
    for (const Key& k : keys)
      interp_.call(
          {"bind", sl.scale, k.event, tcl::list({key_cmd_.name(), i, k.arg}).str() + "\nbreak"});
    // The theme draws no focus ring on a scale: a ring of our own, a frame just larger than
    // the scale laid under it, shows while it has the focus, and the caption is coloured.
    const std::string ring = sl.scale + "_ring";
    interp_.call({"frame", ring, "-background", kFocusColour});
    interp_.call({"bind", sl.scale, "<FocusIn>",
                  tcl::list({sl.caption, "configure", "-foreground", kFocusColour}).str() + "\n" +
                      tcl::list({"place", ring, "-in", sl.scale, "-x", -2, "-y", -2, "-relwidth",
                                 1, "-relheight", 1, "-width", 4, "-height", 4})
                          .str() +
                      "\n" + tcl::list({"lower", ring, sl.scale}).str()});
    interp_.call({"bind", sl.scale, "<FocusOut>",
                  tcl::list({sl.caption, "configure", "-foreground", ""}).str() + "\n" +
                      tcl::list({"place", "forget", ring}).str()});
    sliders_.push_back(std::move(sl));
    ++i;
  }

  // Pin, Clear Pin and the hand-over, under the sliders.
  const std::string buttons = interp_.child_path(controls_, "buttons");
  interp_.call({"frame", buttons, "-background", "white"});
  interp_.call({"grid", buttons, "-row", 3, "-column", 0, "-sticky", "we", "-pady", 6});
  interp_.call({"grid", "columnconfigure", buttons, 0, "-weight", 1});
  interp_.call({"grid", "columnconfigure", buttons, 1, "-weight", 1});
  pin_button_ = interp_.child_path(buttons, "pin");
  interp_.call({"ttk::button", pin_button_, "-text", "Pin", "-command", pin_cmd_.name()});
  interp_.call({"grid", pin_button_, "-row", 0, "-column", 0, "-sticky", "we", "-padx", 2});
  clear_pin_button_ = interp_.child_path(buttons, "clear_pin");
  interp_.call(
      {"ttk::button", clear_pin_button_, "-text", "Clear Pin", "-command", clear_pin_cmd_.name()});
  interp_.call({"grid", clear_pin_button_, "-row", 0, "-column", 1, "-sticky", "we", "-padx", 2});
  use_button_ = interp_.child_path(buttons, "use");
  interp_.call(
      {"ttk::button", use_button_, "-text", "Use on Simulation Page", "-command", use_cmd_.name()});
  interp_.call({"grid", use_button_, "-row", 1, "-column", 0, "-columnspan", 2, "-sticky", "we",
                "-padx", 2, "-pady", tcl::list({4, 0})});
  for (const std::string& b : {pin_button_, clear_pin_button_, use_button_})
    interp_.call({"bind", b, "<Return>", tcl::list({b, "invoke"})});
}

void ExplorePage::build_figure_and_status() {
  const std::string& page = path();
  // The figure asks for little, so that the page never raises the window's minimum size, and
  // is rendered at the size it gets.
  figure_frame_ = interp_.child_path(page, "figure");
  interp_.call({"frame", figure_frame_, "-width", 480, "-height", 240, "-background", "white"});
  interp_.call({"grid", figure_frame_, "-row", 0, "-column", 1, "-sticky", "nsew", "-padx",
                tcl::list({0, 5}), "-pady", 5});
  photo_ = create_photo(interp_, "explore");
  figure_label_ = figure_frame_ + ".image";
  interp_.call({"label", figure_label_, "-image", photo_, "-borderwidth", 0, "-highlightthickness",
                0, "-background", "white", "-anchor", "n"});
  interp_.call({"place", figure_label_, "-x", 0, "-y", 0, "-relwidth", 1, "-relheight", 1});
  interp_.call(
      {"bind", figure_frame_, "<Configure>", tcl::list({configure_cmd_.name(), "%w", "%h"})});
  // Save Figure As… in the figure's top right corner, in the white margin above the panels.
  save_figure_cmd_ = std::make_unique<tcl::Command>(interp_, "explore_save_figure", [this](tcl::Args) {
    save_figure();
    return std::string();
  });
  ask_figure_path_ = tk_ask_figure_path(interp_, page);
  save_figure_button_ = figure_frame_ + ".save";
  interp_.call({"ttk::button", save_figure_button_, "-text", "Save Figure As\u2026", "-command",
                save_figure_cmd_->name()});
  interp_.call({"place", save_figure_button_, "-relx", 1, "-x", -2, "-y", 2, "-anchor", "ne"});
  interp_.call({"bind", save_figure_button_, "<Return>", tcl::list({save_figure_button_, "invoke"})});

  status_label_ = interp_.child_path(page, "status");
  interp_.call({"label", status_label_, "-text", "", "-background", "white", "-anchor", "w",
                "-font", "TkDefaultFont"});
  interp_.call({"grid", status_label_, "-row", 1, "-column", 0, "-columnspan", 2, "-sticky", "we",
                "-padx", 10});
  warning_label_ = interp_.child_path(page, "warnings");
  interp_.call({"label", warning_label_, "-text", "", "-background", "white", "-anchor", "w",
                "-justify", "left", "-font", "TkDefaultFont"});
  interp_.call({"grid", warning_label_, "-row", 2, "-column", 0, "-columnspan", 2, "-sticky", "we",
                "-padx", 10, "-pady", tcl::list({0, 5})});
}

// ---- Settings ----

double ExplorePage::value(ExploreSetting s) const {
  switch (s) {
    case ExploreSetting::feed_rate:
      return settings_.F_Lh;
    case ExploreSetting::feed_composition:
      return settings_.zF;
    case ExploreSetting::feed_temperature:
      return settings_.TF_C;
    case ExploreSetting::reboiler_power:
      return settings_.reboiler_power_kW;
    case ExploreSetting::reflux_ratio:
      return settings_.R;
    case ExploreSetting::reboiler_efficiency:
      return settings_.reboiler_efficiency_pct;
    case ExploreSetting::stages:
      return settings_.stages;
  }
  return NAN;
}

void ExplorePage::store(ExploreSetting s, double v) {
  switch (s) {
    case ExploreSetting::feed_rate:
      settings_.F_Lh = v;
      break;
    case ExploreSetting::feed_composition:
      settings_.zF = v;
      break;
    case ExploreSetting::feed_temperature:
      settings_.TF_C = v;
      break;
    case ExploreSetting::reboiler_power:
      settings_.reboiler_power_kW = v;
      break;
    case ExploreSetting::reflux_ratio:
      settings_.R = v;
      break;
    case ExploreSetting::reboiler_efficiency:
      settings_.reboiler_efficiency_pct = v;
      break;
    case ExploreSetting::stages:
      settings_.stages = static_cast<int>(v);  // whole stages: the range and the step are whole
      break;
  }
}

const std::string& ExplorePage::slider(ExploreSetting setting) const {
  return sliders_.at(static_cast<std::size_t>(setting)).scale;
}

std::string ExplorePage::value_text(ExploreSetting setting) const {
  return interp_.call({sliders_.at(static_cast<std::size_t>(setting)).value, "cget", "-text"});
}

std::string ExplorePage::caption(ExploreSetting setting) const {
  return interp_.call({sliders_.at(static_cast<std::size_t>(setting)).caption, "cget", "-text"});
}

Range ExplorePage::range(ExploreSetting setting) const {
  return range_in(ranges_, setting);
}

void ExplorePage::show_value(ExploreSetting s) {
  const Slider& sl = sliders_.at(static_cast<std::size_t>(s));
  const double v = value(s);
  sl.position->set(format_text("%.17g", v));
  interp_.call({sl.value, "configure", "-text", shown_text(s, v)});
}

void ExplorePage::apply_ranges() {
  const auto ranges = input_ranges(settings_.mode, settings_.system);
  const BinarySystem* sys = find_system(settings_.system);
  if (!ranges || !sys) return;
  ranges_ = *ranges;
  for (Slider& sl : sliders_) {
    const Range r = range_in(ranges_, sl.setting);
    const SettingText t = setting_text(sl.setting);
    const std::string name = sl.setting == ExploreSetting::feed_composition
                                 ? "Feed " + std::string(sys->mvc_symbol) + " mole fraction"
                                 : std::string(t.caption);
    // The simulation page's caption: the name and the range in force.
    interp_.call(
        {sl.caption, "configure", "-text",
         name + " (" + number_text(r.minimum) + "-" + number_text(r.maximum) + t.unit + ")"});
    interp_.call({sl.low, "configure", "-text", number_text(r.minimum)});
    interp_.call({sl.high, "configure", "-text", number_text(r.maximum)});
    interp_.call({sl.scale, "configure", "-from", r.minimum.value, "-to", r.maximum.value});
    // A value outside the new range goes to its nearest end.
    store(sl.setting, std::clamp(value(sl.setting), r.minimum.value, r.maximum.value));
    show_value(sl.setting);
  }
  mode_select_->set(settings_.mode);
  system_select_->set(settings_.system);
}

void ExplorePage::load(const SimulationSettings& s) {
  if (!find_system(s.system) || !input_ranges(s.mode, s.system)) return;
  settings_ = s;
  apply_ranges();
  request_frame();
}

void ExplorePage::change_mode(const std::string& mode) {
  if (!input_ranges(mode, settings_.system)) return;
  settings_.mode = mode;
  apply_ranges();
  request_frame();
}

void ExplorePage::change_system(const std::string& system) {
  if (!input_ranges(settings_.mode, system)) return;
  if (pinned_ && system != pin_settings_.system) {
    // A column of another mixture is no comparison: the pin goes, and the page says so.
    pin_note_ = "Pin cleared: it was a column of the " + pin_settings_.system + ".";
    pinned_.reset();
    update_buttons();
  }
  if (system != settings_.system) {
    // As on the simulation page: a new system starts from its defaults.
    settings_.system = system;
    if (const auto d = system_defaults(system)) {
      settings_.R = d->R.value;
      settings_.reboiler_power_kW = d->reboiler_power_kW.value;
      settings_.zF = d->zF.value;
    }
    settings_.F_Lh = 45;
    settings_.TF_C = 25;
    settings_.stages = 7;
    settings_.reboiler_efficiency_pct = 55;
  }
  apply_ranges();
  request_frame();
}

void ExplorePage::set_value(ExploreSetting s, double value) {
  if (!std::isfinite(value)) return;
  pin_note_.clear();  // said once: the next move shows the column's own lines again
  store(s, snapped(s, value, range(s)));
  show_value(s);
  request_frame();
}

void ExplorePage::step(ExploreSetting s, int steps) {
  const double step_size = explore_step(s);
  set_value(s, (std::round(value(s) / step_size) + steps) * step_size);
}

void ExplorePage::go_to_end(ExploreSetting s, bool upper) {
  const Range r = range(s);
  set_value(s, upper ? r.maximum.value : r.minimum.value);
}

// ---- Frames ----

const EquilibriumCurve& ExplorePage::curve_for(const std::string& system) {
  const BinarySystem* sys = find_system(system);
  auto& slot = curves_[sys];
  if (!slot) slot = std::make_unique<EquilibriumCurve>(*sys);
  return *slot;
}

void ExplorePage::request_frame() {
  ++wanted_;
  if (busy_) return;  // the frame in the making is followed by one of the latest settings
  busy_ = true;
  // After the events already waiting, so that a burst of slider moves makes one frame.
  timers_.after(0, [this] { make_frame(); });
}

void ExplorePage::make_frame() {
  making_ = wanted_;
  const SimulationSettings s = settings_;
  const EquilibriumCurve& curve = curve_for(s.system);
  // The figure keeps its 2:1 shape inside the room it has.
  int w = kFallbackWidth, h = kFallbackHeight;
  if (figure_width_ >= 50 && figure_height_ >= 50) {
    w = std::min(figure_width_, 2 * figure_height_);
    h = std::min(figure_height_, figure_width_ / 2);
  }
  // The pin's legend names what differs from the settings of this frame.
  if (pinned_ && pinned_->label != pinned_label(pin_settings_, s))
    pinned_ = std::make_shared<const PinnedOverlay>(
        PinnedOverlay{pinned_->data, pinned_label(pin_settings_, s)});
  if (last_frame_seconds_ * 1000 <= static_cast<double>(worker_threshold_.count())) {
    show_frame(make_explore_frame(s, pinned_.get(), curve, w, h));
    frame_done();
    return;
  }
  // Slow frames are made on a worker thread; the toolkit is only called from this one.
  std::shared_ptr<const PinnedOverlay> pinned = pinned_;
  ++worker_frames_;
  worker_ = std::async(std::launch::async, [s, pinned, &curve, w, h] {
    return make_explore_frame(s, pinned.get(), curve, w, h);
  });
  timers_.after(kPollMs, [this] { poll_worker(); });
}

void ExplorePage::poll_worker() {
  if (worker_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    timers_.after(kPollMs, [this] { poll_worker(); });
    return;
  }
  show_frame(worker_.get());
  frame_done();
}

void ExplorePage::frame_done() {
  if (wanted_ != making_) {
    timers_.after(0, [this] { make_frame(); });
  } else {
    busy_ = false;
  }
}

void ExplorePage::show_frame(ExploreFrame f) {
  last_frame_seconds_ = f.seconds;
  put_argb32(interp_, photo_, f.image);
  interp_.call({status_label_, "configure", "-text", f.status, "-foreground",
                f.failed ? SimulationPage::kWarningColour : "black"});
  std::string warnings;
  for (const std::string& w : f.warnings) warnings += (warnings.empty() ? "" : "  ") + w + ".";
  if (f.failed) {
    // The same reason and setting to move as the simulation page gives, under the figure
    // and on it.
    interp_.call({warning_label_, "configure", "-text", f.reason.empty() ? "" : f.reason + ".",
                  "-foreground", SimulationPage::kWarningColour, "-wraplength",
                  std::max(200, std::stoi(interp_.call({"winfo", "width", path()})) - 20)});
  } else if (!pin_note_.empty()) {
    interp_.call({warning_label_, "configure", "-text",
                  pin_note_ + (warnings.empty() ? "" : "  " + warnings), "-foreground",
                  SimulationPage::kWarningColour, "-wraplength",
                  std::max(200, std::stoi(interp_.call({"winfo", "width", path()})) - 20)});
  } else if (warnings.empty()) {
    interp_.call({warning_label_, "configure", "-text", "closes", "-foreground", "black"});
  } else {
    interp_.call({warning_label_, "configure", "-text", warnings, "-foreground",
                  SimulationPage::kWarningColour, "-wraplength",
                  std::max(200, std::stoi(interp_.call({"winfo", "width", path()})) - 20)});
  }
  last_figure_ = std::move(f.figure);
  last_plot_ = std::move(f.plot);
  drawn_ = f.settings;
  ++frames_drawn_;
  update_buttons();
}

void ExplorePage::save_figure() {
  if (!last_plot_ || !drawn_ || !ask_figure_path_) return;
  const std::string mode = drawn_->mode == kLab ? "Lab" : "Design";
  const std::string& base = controller_.app_state().results_base_folder;
  const auto file = ask_figure_path_("Velmora_Explore_" + mode + ".png",
                                     base.empty() ? results_base_folder() : base);
  if (!file) return;
  const Outcome o = save_figure_as(*last_plot_, *file);
  interp_.call({warning_label_, "configure", "-text", o.text, "-foreground",
                o.failed() ? SimulationPage::kWarningColour : "black"});
}

// ---- Pin and hand-over ----

void ExplorePage::pin() {
  if (!last_figure_ || !drawn_) return;
  pin_settings_ = *drawn_;
  pinned_ = std::make_shared<const PinnedOverlay>(
      PinnedOverlay{*last_figure_, pinned_label(pin_settings_, settings_)});
  pin_note_.clear();
  update_buttons();
  request_frame();
}

void ExplorePage::clear_pin() {
  if (!pinned_) return;
  pinned_.reset();
  pin_note_.clear();
  update_buttons();
  request_frame();
}

void ExplorePage::update_buttons() {
  interp_.call({pin_button_, "state", last_figure_ ? "!disabled" : "disabled"});
  interp_.call({clear_pin_button_, "state", pinned_ ? "!disabled" : "disabled"});
}

void ExplorePage::use_on_simulation_page() {
  SimulationPage& page = controller_.simulation_page();
  // Mode first, so that the system's change applies the ranges of the mode in force.
  if (page.mode_select().get() != settings_.mode) {
    page.mode_select().set(settings_.mode);
    page.change_mode(settings_.mode);
  }
  if (page.system_select().get() != settings_.system) {
    page.system_select().set(settings_.system);
    page.change_system(settings_.system);
  }
  using S = ExploreSetting;
  const std::pair<NumberInput*, S> inputs[] = {
      {&page.feed_flow_input(), S::feed_rate},
      {&page.feed_composition_input(), S::feed_composition},
      {&page.feed_temperature_input(), S::feed_temperature},
      {&page.reboiler_power_input(), S::reboiler_power},
      {&page.reflux_ratio_input(), S::reflux_ratio},
      {&page.reboiler_efficiency_input(), S::reboiler_efficiency},
      {&page.stages_input(), S::stages},
  };
  for (const auto& [input, s] : inputs) input->set(typed(s, value(s)));
  taken_ = settings_;
  controller_.show_frame(PageKind::Simulation);
}

void ExplorePage::shown() {
  const SimulationSettings s = controller_.simulation_page().read_settings();
  if (!taken_ || !same_settings(s, *taken_)) {
    taken_ = s;
    load(s);
  }
  interp_.call({"focus", first_control()});
  grow_window();
}

void ExplorePage::left() {
  // The window goes back to the size the page found, unless the user has sized it since.
  if (!grown_from_ || !grown_to_) return;
  interp_.call({"update", "idletasks"});
  const std::string now = interp_.call({"winfo", "width", "."}) + "x" +
                          interp_.call({"winfo", "height", "."});
  if (now == *grown_to_) interp_.call({"wm", "geometry", ".", *grown_from_});
  grown_from_.reset();
  grown_to_.reset();
}

void ExplorePage::grow_window() {
  // The figure takes what the window leaves it, and the window opens no larger than the
  // largest page asks: the first time the page is shown it widens the window towards the
  // screen (at most 1600 x 900), never beyond it and never smaller than it is.
  interp_.call({"update", "idletasks"});
  auto number = [this](std::initializer_list<tcl::Word> words) {
    return std::stoi(interp_.call(words));
  };
  const int screen_w = number({"winfo", "screenwidth", "."});
  const int screen_h = number({"winfo", "screenheight", "."});
  const int w = number({"winfo", "width", "."});
  const int h = number({"winfo", "height", "."});
  const int x = std::max(0, number({"winfo", "rootx", "."}));
  const int y = std::max(0, number({"winfo", "rooty", "."}));
  const int want_w = std::max(w, std::min({1600, screen_w * 19 / 20, screen_w - x}));
  const int want_h = std::max(h, std::min({900, screen_h * 9 / 10, screen_h - y}));
  if (want_w > w || want_h > h) {
    if (!grown_from_) grown_from_ = std::to_string(w) + "x" + std::to_string(h);
    grown_to_ = std::to_string(want_w) + "x" + std::to_string(want_h);
    interp_.call({"wm", "geometry", ".", *grown_to_});
  }
}

}  // namespace velmora
