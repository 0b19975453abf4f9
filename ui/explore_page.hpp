// The Explore page: every setting of a run on a slider, the result figure redrawn as a slider
// moves, one line reading the run, and a pinned column drawn faintly to compare with.
#pragma once

#include <array>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "column/column_limits.hpp"
#include "column/figure.hpp"
#include "column/settings.hpp"
#include "platform/plot.hpp"
#include "ui/plot_window.hpp"
#include "ui/tcl.hpp"
#include "ui/widgets.hpp"

namespace velmora {

class MainApplication;

// The settings a slider moves, in the order the page shows them (also the Tab order).
enum class ExploreSetting {
  feed_rate,
  feed_composition,
  feed_temperature,
  reboiler_power,
  reflux_ratio,
  reboiler_efficiency,
  stages
};
inline constexpr std::array<ExploreSetting, 7> kExploreSettings = {
    ExploreSetting::feed_rate,
    ExploreSetting::feed_composition,
    ExploreSetting::feed_temperature,
    ExploreSetting::reboiler_power,
    ExploreSetting::reflux_ratio,
    ExploreSetting::reboiler_efficiency,
    ExploreSetting::stages};

// The step a slider moves by: the precision the simulation page shows the value with.
double explore_step(ExploreSetting setting);

// One picture of the page: the run at these settings, its line of results and the figure
// rendered at the page's size. Made without the toolkit, so it may be made on a worker thread.
struct ExploreFrame {
  SimulationSettings settings;
  bool failed = true;
  std::string status;                 // the results line, or what went wrong
  std::string reason;                 // of a failed run: why, and which setting to move
  std::vector<std::string> warnings;  // of a usable run
  std::optional<FigureData> figure;   // of a usable run, to pin
  plot::Figure plot;                  // the figure drawn, at its full size, to save
  plot::Image image;
  double seconds = 0;  // solve, figure and render
};

// Solves the settings and renders the figure (with the pinned column under it, if any) at
// width_px x height_px; curve is the settings' system's equilibrium curve, for R/R_min.
ExploreFrame make_explore_frame(const SimulationSettings& settings, const PinnedOverlay* pinned,
                                const EquilibriumCurve& curve, int width_px, int height_px);

// The figure as the page draws it at width_px x height_px: on a small page a smaller sheet, so
// that its text stays readable.
plot::Figure readable_figure(plot::Figure figure, int width_px, int height_px);
// The empty axes of settings with no usable column, the reason in the middle panel.
plot::Figure failed_figure(const std::string& mvc, const std::string& reason);

// The legend entry of a pinned column: the pinned settings that differ from the current ones,
// as the column picture names them ("pinned: RP 21.1 kW, N 9"); "pinned: same settings".
std::string pinned_label(const SimulationSettings& pinned, const SimulationSettings& current);

// R/R_min as every page shows it: the value, "∞" where R_min is 0, "–" where there is none.
std::string ratio_text(double ratio, int decimals);

class ExplorePage {
 public:
  ExplorePage(tcl::Interp& interp, const std::string& container, MainApplication& controller);
  ~ExplorePage();
  ExplorePage(const ExplorePage&) = delete;
  ExplorePage& operator=(const ExplorePage&) = delete;

  const std::string& path() const { return frame_.path(); }

  // The page comes to the front: it takes the simulation page's settings when they changed
  // since it last took or gave them, and the reflux ratio slider takes the focus.
  void shown();
  // Widens the window towards the screen for the figure while the page is shown.
  void grow_window();
  // Another page took the window's place: it goes back to the size the page found, unless
  // the user has resized it meanwhile.
  void left();
  // Mode, system and values as they come; values outside the mode's ranges go to the nearest end.
  void load(const SimulationSettings& settings);
  void change_mode(const std::string& mode);
  void change_system(const std::string& system);
  // Moves a slider to the value, snapped to its step and held in its range, and asks for a frame.
  void set_value(ExploreSetting setting, double value);
  // A key on a slider: steps of its precision (Left/Right), ten steps (Page Up/Down), the ends.
  void step(ExploreSetting setting, int steps);
  void go_to_end(ExploreSetting setting, bool upper);
  void pin();
  void clear_pin();
  // "Save Figure As…": the figure on screen as PNG, SVG or PDF by the chosen name.
  void save_figure();
  void set_ask_figure_path(AskFigurePath ask) { ask_figure_path_ = std::move(ask); }
  const std::string& save_figure_button() const { return save_figure_button_; }
  // Writes mode, system and values into the simulation page's inputs as typed, and shows it.
  void use_on_simulation_page();

  const SimulationSettings& settings() const { return settings_; }
  double value(ExploreSetting setting) const;
  const std::string& slider(ExploreSetting setting) const;
  const std::string& first_control() const { return slider(ExploreSetting::reflux_ratio); }
  std::string value_text(ExploreSetting setting) const;
  std::string caption(ExploreSetting setting) const;
  Range range(ExploreSetting setting) const;
  Dropdown& mode_select() { return *mode_select_; }
  Dropdown& system_select() { return *system_select_; }
  const std::string& pin_button() const { return pin_button_; }
  const std::string& clear_pin_button() const { return clear_pin_button_; }
  const std::string& use_button() const { return use_button_; }
  const std::string& status_label() const { return status_label_; }
  const std::string& warning_label() const { return warning_label_; }
  const std::string& photo() const { return photo_; }
  const std::string& figure_frame() const { return figure_frame_; }
  bool pinned() const { return pinned_ != nullptr; }
  // The pinned column's legend entry as the figure shows it ("" without a pin).
  std::string pin_label() const { return pinned_ ? pinned_->label : std::string(); }

  // The settings of the picture on screen, none before the first; frames drawn so far.
  const std::optional<SimulationSettings>& drawn() const { return drawn_; }
  int frames_drawn() const { return frames_drawn_; }
  bool frame_in_making() const { return busy_; }
  int frames_made_on_worker() const { return worker_frames_; }
  // A frame slower than this is made on a worker thread (tests lower it to take that path).
  void set_worker_threshold(std::chrono::milliseconds t) { worker_threshold_ = t; }

  static constexpr std::chrono::milliseconds kWorkerThreshold{50};
  static constexpr int kPollMs = 5;

 private:
  struct Slider {
    ExploreSetting setting;
    std::string row, caption, value, scale, low, high;
    std::unique_ptr<TclVar> position;
  };

  void build_controls();
  void build_sliders();
  void build_figure_and_status();
  void apply_ranges();
  void show_value(ExploreSetting setting);
  void store(ExploreSetting setting, double value);
  const EquilibriumCurve& curve_for(const std::string& system);
  void request_frame();
  void make_frame();
  void poll_worker();
  void show_frame(ExploreFrame frame);
  void frame_done();
  void update_buttons();

  tcl::Interp& interp_;
  MainApplication& controller_;
  WidgetFrame frame_;
  SimulationSettings settings_;
  InputRanges ranges_{};
  std::optional<SimulationSettings> taken_;  // last taken from or given to the simulation page

  std::string controls_, sliders_frame_, figure_frame_, figure_label_, photo_;
  std::string status_label_, warning_label_, pin_button_, clear_pin_button_, use_button_;
  std::unique_ptr<Dropdown> mode_select_, system_select_;
  std::vector<Slider> sliders_;
  int figure_width_ = 0, figure_height_ = 0;
  // The window's size before the page widened it and the size it widened it to ("WxH").
  std::optional<std::string> grown_from_, grown_to_;

  std::map<const BinarySystem*, std::unique_ptr<EquilibriumCurve>> curves_;
  std::shared_ptr<const PinnedOverlay> pinned_;
  SimulationSettings pin_settings_;  // the settings of the pinned column
  std::string pin_note_;             // why the pin went, until the next pin or Clear Pin
  std::optional<FigureData> last_figure_;
  std::optional<plot::Figure> last_plot_;
  std::string save_figure_button_;
  AskFigurePath ask_figure_path_;
  std::unique_ptr<tcl::Command> save_figure_cmd_;
  std::optional<SimulationSettings> drawn_;
  int frames_drawn_ = 0;
  int worker_frames_ = 0;

  // At most one frame in the making; a change meanwhile raises wanted_ and is drawn next.
  bool busy_ = false;
  unsigned long wanted_ = 0, making_ = 0;
  std::chrono::milliseconds worker_threshold_ = kWorkerThreshold;
  double last_frame_seconds_ = 0;
  std::future<ExploreFrame> worker_;

  tcl::TimerQueue timers_;
  tcl::Command slider_cmd_, key_cmd_, configure_cmd_, pin_cmd_, clear_pin_cmd_, use_cmd_;
};

}  // namespace velmora
