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
#include "column/explore_text.hpp"
#include "column/figure.hpp"
#include "column/settings.hpp"
#include "platform/plot.hpp"
#include "ui/figure_view.hpp"
#include "ui/plot_window.hpp"
#include "ui/system_chooser.hpp"
#include "ui/tcl.hpp"
#include "ui/widgets.hpp"

namespace velmora {

class MainApplication;

// One picture of the page: the run at these settings, its line of results and the figure
// rendered at the page's size. Made without the toolkit, so it may be made on a worker thread.
struct ExploreFrame {
  SimulationSettings settings;
  bool failed = true;
  Outcome status;                     // the results line, or an error: what went wrong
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

class ExplorePage {
 public:
  ExplorePage(tcl::Interp& interp, const std::string& container, MainApplication& controller);
  ~ExplorePage();
  ExplorePage(const ExplorePage&) = delete;
  ExplorePage& operator=(const ExplorePage&) = delete;

  const std::string& path() const { return frame_.path(); }

  // The page comes to the front: it takes the simulation page's settings and ranges in force
  // when they changed since it last took or gave them, and the reflux ratio slider takes the
  // focus.
  void shown();
  // Widens the window towards the screen for the figure while the page is shown.
  void grow_window();
  // Another page took the window's place: it goes back to the size the page found, unless
  // the user has resized it meanwhile.
  void left();
  // Mode, system and values as they come, within the given ranges (the mode's, without them);
  // values outside go to the nearest end.
  void load(const SimulationSettings& settings, const InputRanges& ranges);
  void load(const SimulationSettings& settings);
  void change_mode(const std::string& mode);
  void change_system(const std::string& system);
  // The list of systems grew: the chooser offers the new ones.
  void systems_changed() { system_select_->refresh(); }
  // Moves a slider to the value, snapped to its step and held in its range, and asks for a frame.
  void set_value(Setting setting, double value);
  // A key on a slider: steps of its precision (Left/Right), ten steps (Page Up/Down), the ends.
  void step(Setting setting, int steps);
  void go_to_end(Setting setting, bool upper);
  void pin();
  void clear_pin();
  // "Save Figure As…": the figure on screen as PNG, SVG or PDF by the chosen name.
  void save_figure();
  void set_ask_figure_path(AskFigurePath ask) { ask_figure_path_ = std::move(ask); }
  const std::string& save_figure_button() const { return save_figure_button_; }
  // Writes mode, system, ranges and values into the simulation page's inputs, and shows it.
  void use_on_simulation_page();

  const SimulationSettings& settings() const { return settings_; }
  double value(Setting setting) const;
  const std::string& slider(Setting setting) const;
  const std::string& first_control() const { return slider(Setting::R); }
  std::string value_text(Setting setting) const;
  std::string caption(Setting setting) const;
  Range range(Setting setting) const;
  Dropdown& mode_select() { return *mode_select_; }
  SystemChooser& system_select() { return *system_select_; }
  const std::string& pin_button() const { return pin_button_; }
  const std::string& clear_pin_button() const { return clear_pin_button_; }
  const std::string& use_button() const { return use_button_; }
  const std::string& status_label() const { return status_label_; }
  const std::string& warning_label() const { return warning_label_; }
  const std::string& photo() const { return figure_->photo(); }
  const std::string& figure_frame() const { return figure_->path(); }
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
    Setting setting;
    std::string row, caption, value, scale, low, high;
    std::unique_ptr<TclVar> position;
  };

  void build_controls();
  void build_sliders();
  void build_figure_and_status();
  void apply_ranges();
  void apply_ranges(const InputRanges& ranges);
  const Slider& slider_of(Setting setting) const;
  void show_value(Setting setting);
  void store(Setting setting, double value);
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
  InputRanges taken_ranges_{};               // the ranges in force then

  std::string controls_, sliders_frame_;
  std::unique_ptr<FigureView> figure_;
  std::string status_label_, warning_label_, pin_button_, clear_pin_button_, use_button_;
  std::unique_ptr<Dropdown> mode_select_;
  std::unique_ptr<SystemChooser> system_select_;
  std::vector<Slider> sliders_;
  // The window's size before the page widened it and the size it widened it to ("WxH").
  std::optional<std::string> grown_from_, grown_to_;

  std::shared_ptr<const PinnedOverlay> pinned_;
  SimulationSettings pin_settings_;  // the settings of the pinned column
  std::string pin_note_;             // why the pin went, until the next pin or Clear Pin
  // What the simulation page's entries had typed that the settings taken from there do not
  // hold (entry, text, value used), until the next move.
  std::string taken_note_;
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
  tcl::Command slider_cmd_, key_cmd_, pin_cmd_, clear_pin_cmd_, use_cmd_;
};

}  // namespace velmora
