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

namespace velmora {
namespace {

const std::string kLab(kLabMode);
const char* kFocusColour = "#348ABD";

// The figure's shape; a frame smaller than this (not laid out yet) renders at it instead.
constexpr int kFallbackWidth = 1200;
constexpr int kFallbackHeight = 600;

// Snapped to the step (the nearest value a user of that precision could type), within range.
double snapped(Setting s, double v, const Range& r) {
  const double step = setting_info(s).step;
  const std::string text = fixed_text(std::round(v / step) * step, step_decimals(s));
  return std::clamp(std::strtod(text.c_str(), nullptr), r.minimum.value, r.maximum.value);
}

bool same_settings(const SimulationSettings& a, const SimulationSettings& b) {
  if (a.system != b.system || a.mode != b.mode) return false;
  for (Setting s : kSettings)
    if (setting_value(a, s) != setting_value(b, s)) return false;
  return true;
}

bool same_ranges(const InputRanges& a, const InputRanges& b) {
  for (Setting s : kSettings) {
    const Range x = setting_range(a, s), y = setting_range(b, s);
    if (x.minimum.value != y.minimum.value || x.maximum.value != y.maximum.value) return false;
  }
  return true;
}

}  // namespace

plot::Figure readable_figure(plot::Figure figure, int width_px, int height_px) {
  // Below this many pixels an inch the 10 pt text of the full sheet would shrink under 11 px:
  // the figure is drawn as a smaller sheet instead, its text keeping that size.
  constexpr double kMinPixelsPerInch = 80;
  const double px_per_in = std::min(width_px / figure.width_in, height_px / figure.height_in);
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
  std::ostream quiet(nullptr);
  const RunReport run = solve_run(settings, quiet, start);
  // Explore loads known systems only; an unknown one names no component.
  const std::string mvc = run.sys ? std::string(run.sys->mvc_symbol) : std::string();
  f.failed = run.failed;
  if (run.failed) {
    f.status = {Severity::error, kExploreFailedText};
    f.reason = std::string(failure_reason(run.failure));
    f.plot = failed_figure(mvc, f.reason);
    f.image = plot::render(readable_figure(f.plot, width_px, height_px), width_px, height_px);
  } else {
    const ColumnLimits limits = column_limits(run, curve);
    f.status = {Severity::ok, results_line(run, limits)};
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
                    const int i = tcl::int_arg(args, 0);
                    if (i < 0 || i >= static_cast<int>(sliders_.size()))
                      throw tcl::Error("no such slider");
                    set_value(sliders_[static_cast<std::size_t>(i)].setting,
                              tcl::real_arg(args, 1));
                    return std::string();
                  }),
      key_cmd_(interp, "explore_key",
               [this](tcl::Args args) {
                 const int i = tcl::int_arg(args, 0);
                 if (i < 0 || i >= static_cast<int>(sliders_.size()))
                   throw tcl::Error("no such slider");
                 const Setting s = sliders_[static_cast<std::size_t>(i)].setting;
                 const std::string key = args.size() > 1 ? Tcl_GetString(args[1]) : "";
                 if (key == "home" || key == "end")
                   go_to_end(s, key == "end");
                 else
                   step(s, tcl::int_arg(args, 1));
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
}

void ExplorePage::build_controls() {
  controls_ = interp_.child_path(path(), "controls");
  interp_.call({"frame", controls_, "-background", "white"});
  interp_.call({"grid", controls_, "-row", 0, "-column", 0, "-sticky", "nsw", "-padx",
                tcl::list({10, 5}), "-pady", 5});

  mode_select_ = std::make_unique<Dropdown>(interp_, controls_, mode_names(), "Simulation Mode", 15,
                                            [this](const std::string& m) { change_mode(m); });
  interp_.call({"grid", mode_select_->path(), "-row", 0, "-column", 0, "-sticky", "w"});
  system_select_ =
      std::make_unique<SystemChooser>(interp_, controls_, "Binary Distillation System",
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
  for (Setting s : kPageOrder) {
    Slider sl;
    sl.setting = s;
    const int row = 2 * i;
    sl.caption = interp_.child_path(sliders_frame_, "caption");
    interp_.call({"ttk::label", sl.caption, "-text", setting_caption(s)});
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
                      tcl::list({"place", ring, "-in", sl.scale, "-x", -2, "-y", -2, "-relwidth", 1,
                                 "-relheight", 1, "-width", 4, "-height", 4})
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
  // The figure asks for little, so that the page never raises the window's minimum size; a
  // frame is made (on a worker thread when slow) at each new size it gets.
  FigureViewOptions figure_options;
  figure_options.photo_stem = "explore";
  figure_options.frame_width = 480;
  figure_options.frame_height = 240;
  figure_options.settle_ms = 0;  // frames coalesce on their own: one in the making at a time
  figure_options.label_options = {"-anchor", "n"};
  figure_options.resized = [this](int, int) {
    if (drawn_) request_frame();
  };
  figure_ = std::make_unique<FigureView>(interp_, interp_.child_path(page, "figure"),
                                         std::move(figure_options));
  interp_.call({"grid", figure_->path(), "-row", 0, "-column", 1, "-sticky", "nsew", "-padx",
                tcl::list({0, 5}), "-pady", 5});
  // Save Figure As… in the figure's top right corner.
  save_figure_cmd_ =
      std::make_unique<tcl::Command>(interp_, "explore_save_figure", [this](tcl::Args) {
        save_figure();
        return std::string();
      });
  ask_figure_path_ = tk_ask_figure_path(interp_, page);
  save_figure_button_ = figure_->add_save_button(save_figure_cmd_->name());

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

double ExplorePage::value(Setting s) const {
  return setting_value(settings_, s);
}

void ExplorePage::store(Setting s, double v) {
  set_setting(settings_, s, v);  // whole stages: the range and the step are whole
}

const ExplorePage::Slider& ExplorePage::slider_of(Setting setting) const {
  for (const Slider& sl : sliders_)
    if (sl.setting == setting) return sl;
  return sliders_.at(0);  // every setting has its slider
}

const std::string& ExplorePage::slider(Setting setting) const {
  return slider_of(setting).scale;
}

std::string ExplorePage::value_text(Setting setting) const {
  return interp_.call({slider_of(setting).value, "cget", "-text"});
}

std::string ExplorePage::caption(Setting setting) const {
  return interp_.call({slider_of(setting).caption, "cget", "-text"});
}

Range ExplorePage::range(Setting setting) const {
  return setting_range(ranges_, setting);
}

void ExplorePage::show_value(Setting s) {
  const Slider& sl = slider_of(s);
  const double v = value(s);
  sl.position->set(format_text("%.17g", v));
  interp_.call({sl.value, "configure", "-text", setting_text(s, v)});
}

void ExplorePage::apply_ranges() {
  if (const auto ranges = input_ranges(settings_.mode, settings_.system)) apply_ranges(*ranges);
}

void ExplorePage::apply_ranges(const InputRanges& ranges) {
  const BinarySystem* sys = find_system(settings_.system);
  if (!sys) return;
  ranges_ = ranges;
  for (Slider& sl : sliders_) {
    const Range r = setting_range(ranges_, sl.setting);
    // The simulation page's caption: the name and the range in force.
    interp_.call(
        {sl.caption, "configure", "-text", setting_caption(sl.setting, sys->mvc_symbol, r)});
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

void ExplorePage::load(const SimulationSettings& s, const InputRanges& ranges) {
  if (!find_system(s.system) || !input_ranges(s.mode, s.system)) return;
  settings_ = s;
  apply_ranges(ranges);
  request_frame();
}

void ExplorePage::load(const SimulationSettings& s) {
  if (const auto ranges = input_ranges(s.mode, s.system)) load(s, *ranges);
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
    settings_ = default_settings(*find_system(system), settings_.mode);
  }
  apply_ranges();
  request_frame();
}

void ExplorePage::set_value(Setting s, double value) {
  if (!std::isfinite(value)) return;
  pin_note_.clear();  // said once: the next move shows the column's own lines again
  taken_note_.clear();
  store(s, snapped(s, value, range(s)));
  show_value(s);
  request_frame();
}

void ExplorePage::step(Setting s, int steps) {
  const double step_size = setting_info(s).step;
  set_value(s, (std::round(value(s) / step_size) + steps) * step_size);
}

void ExplorePage::go_to_end(Setting s, bool upper) {
  const Range r = range(s);
  set_value(s, upper ? r.maximum.value : r.minimum.value);
}

// ---- Frames ----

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
  const EquilibriumCurve& curve = equilibrium_curve(*find_system(s.system));
  // The figure keeps its 2:1 shape inside the room it has.
  int w = kFallbackWidth, h = kFallbackHeight;
  const int room_w = figure_->width(), room_h = figure_->height();
  if (room_w >= 50 && room_h >= 50) {
    w = std::min(room_w, 2 * room_h);
    h = std::min(room_h, room_w / 2);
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
  figure_->show(f.image);
  show_status_line(interp_, status_label_, f.status);
  std::string warnings;
  for (const std::string& w : f.warnings) warnings += (warnings.empty() ? "" : "  ") + w + ".";
  if (f.failed) {
    // The same reason and setting to move as the simulation page gives, under the figure
    // and on it.
    const std::string reason = f.reason.empty() ? "" : f.reason + ".";
    interp_.call({warning_label_, "configure", "-text",
                  reason + (reason.empty() || taken_note_.empty() ? "" : "  ") + taken_note_,
                  "-foreground", kWarningColour, "-wraplength",
                  std::max(200, std::stoi(interp_.call({"winfo", "width", path()})) - 20)});
  } else if (!pin_note_.empty() || !taken_note_.empty()) {
    const std::string notes =
        pin_note_ + (pin_note_.empty() || taken_note_.empty() ? "" : "  ") + taken_note_;
    interp_.call({warning_label_, "configure", "-text",
                  notes + (warnings.empty() ? "" : "  " + warnings), "-foreground", kWarningColour,
                  "-wraplength",
                  std::max(200, std::stoi(interp_.call({"winfo", "width", path()})) - 20)});
  } else if (warnings.empty()) {
    interp_.call({warning_label_, "configure", "-text", "closes", "-foreground", "black"});
  } else {
    interp_.call({warning_label_, "configure", "-text", warnings, "-foreground", kWarningColour,
                  "-wraplength",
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
  const std::string mode(mode_short_name(drawn_->mode));
  const std::string& base = controller_.app_state().results_base_folder;
  const auto file = ask_figure_path_("Velmora_Explore_" + mode + ".png",
                                     base.empty() ? results_base_folder() : base);
  if (!file) return;
  show_status_line(interp_, warning_label_, save_figure_as(*last_plot_, *file));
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
  // Mode, system, the ranges in force here and the values, as the page's Restore writes them.
  controller_.simulation_page().write_settings(settings_, ranges_);
  taken_ranges_ = ranges_;
  taken_ = settings_;
  controller_.show_frame(PageKind::Simulation);
}

void ExplorePage::shown() {
  // The values and ranges in force on the simulation page, as a run would read them; nothing
  // there is touched.
  const SimulationPage& page = controller_.simulation_page();
  std::vector<std::string> replaced;
  const SimulationSettings s = page.read_settings(&replaced);
  const InputRanges ranges = page.ranges_in_force();
  if (!taken_ || !same_settings(s, *taken_) || !same_ranges(ranges, taken_ranges_)) {
    taken_ = s;
    taken_ranges_ = ranges;
    // A value the page's entry did not hold as typed is said under the status line, as a run
    // there says it.
    taken_note_.clear();
    for (const std::string& r : replaced)
      taken_note_ += (taken_note_.empty() ? "" : "  ") + r + ".";
    load(s, ranges);
  }
  interp_.call({"focus", first_control()});
  grow_window();
}

void ExplorePage::left() {
  // The window goes back to the size the page found, unless the user has sized it since.
  if (!grown_from_ || !grown_to_) return;
  interp_.call({"update", "idletasks"});
  const std::string now =
      interp_.call({"winfo", "width", "."}) + "x" + interp_.call({"winfo", "height", "."});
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
