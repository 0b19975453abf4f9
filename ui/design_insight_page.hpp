// The Design Insight page: the phase diagram of the system chosen on the simulation page, the
// column limits of the last run, and one-setting sweeps solved in slices from the event loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "column/insight_figure.hpp"
#include "column/run.hpp"
#include "ui/figure_view.hpp"
#include "ui/plot_window.hpp"
#include "ui/target_panel.hpp"
#include "ui/tcl.hpp"
#include "ui/widgets.hpp"

namespace velmora {

class MainApplication;

// Asks where to save a file; the suggested file name and the folder the dialog opens in, the
// chosen path out (none: cancelled).
using AskSavePath = std::function<std::optional<std::string>(const std::string& suggested_name,
                                                             const std::string& folder)>;

class DesignInsightPage {
 public:
  DesignInsightPage(tcl::Interp& interp, const std::string& container, MainApplication& controller);
  ~DesignInsightPage();
  DesignInsightPage(const DesignInsightPage&) = delete;
  DesignInsightPage& operator=(const DesignInsightPage&) = delete;

  const std::string& path() const { return frame_.path(); }

  // The save dialog; Tk's file dialog unless replaced.
  void set_ask_save_path(AskSavePath ask) { ask_save_path_ = std::move(ask); }

  // The system chosen on the simulation page; a new one redraws the phase diagram.
  void set_system(const std::string& system);
  // A run of the simulation page, number run_number: a usable one's limits replace the
  // previous run's; a failed one clears the table with a sentence that says so.
  void show_run(const RunReport& run, int run_number);
  // The mode chosen on the simulation page; a new one clears the table and the sweep.
  void set_mode(const std::string& mode);
  // The page came to the top: draw what changed while it was hidden.
  void shown();

  // Starts a sweep from the controls, or stops the one under way.
  void sweep_button_pressed();
  // Asks for a file and writes the last sweep to it as CSV.
  void save_csv();
  // "Save Figure As…": the page's figure as PNG, SVG or PDF by the chosen name.
  void save_figure();
  void set_ask_figure_path(AskFigurePath ask) { ask_figure_path_ = std::move(ask); }
  const std::string& save_figure_button() const { return save_figure_button_; }

  bool sweeping() const { return job_ != nullptr; }
  const std::vector<SweepPoint>& sweep_points() const;
  const std::optional<ColumnLimits>& limits() const { return limits_; }
  const PhaseDiagram& phase() const { return data_.phase; }
  const std::string& system() const { return system_; }
  // The value shown in the table row of that name ("R_min", "Pinch", ...).
  std::string table_value(const std::string& row) const;
  std::string hint() const;
  // "Run #3: Ethanol-Water System, Lab Simulation", or the sentence that says why the table
  // is empty.
  std::string run_caption() const;
  std::string sweep_status() const;
  // Where the last Save CSV or Save Figure went, or why not; cleared by the next status.
  std::string save_status() const;
  const std::string& sweep_status_label() const { return status_label_; }
  const std::string& save_status_label() const { return save_label_; }

  const std::string& figure_label() const { return figure_->label(); }
  const std::string& photo() const { return figure_->photo(); }
  const std::string& setting_select() const { return setting_box_; }
  const std::string& from_entry() const { return from_entry_; }
  const std::string& to_entry() const { return to_entry_; }
  const std::string& points_entry() const { return points_entry_; }
  const std::string& sweep_button() const { return sweep_button_; }
  const std::string& save_button() const { return save_button_; }
  const std::string& progress_bar() const { return progress_; }
  TargetPanel& target_panel() { return *target_; }
  int rendered_width() const { return figure_->rendered_width(); }
  int rendered_height() const { return figure_->rendered_height(); }
  int render_count() const { return figure_->render_count(); }

  // Longest stretch of solving between two turns of the event loop.
  static constexpr int kSliceMs = 30;
  static constexpr int kResizeSettleMs = FigureView::kResizeSettleMs;

 private:
  struct SweepJob;

  void build_figure();
  void build_sweep();
  void build_limits_table();
  void build_target();
  bool visible() const;
  void update_table();
  void refresh_range(bool force);
  void setting_chosen();
  void sweep_slice(unsigned long generation);
  void finish_sweep(const std::string& status);
  void set_status(const Outcome& status);
  void set_save_status(const Outcome& status);
  void clear_sweep(const std::string& status);
  void clear_limits(const std::string& why);
  void redraw();

  tcl::Interp& interp_;
  MainApplication& controller_;
  WidgetFrame frame_;
  AskSavePath ask_save_path_;
  AskFigurePath ask_figure_path_;
  std::string save_figure_button_;
  std::unique_ptr<tcl::Command> save_figure_cmd_;

  std::unique_ptr<FigureView> figure_;
  std::string table_frame_, hint_label_, run_label_;
  std::vector<std::pair<std::string, std::string>> table_rows_;  // row name, value label
  std::string sweep_frame_, setting_box_, from_entry_, to_entry_, points_entry_;
  std::string sweep_button_, save_button_, progress_, status_label_, save_label_;
  std::unique_ptr<TclVar> setting_var_, from_var_, to_var_, points_var_;

  std::string system_;
  std::string range_key_;     // mode and system whose range the from/to fields hold
  std::string mode_;          // the mode of the simulation page as last told
  std::string empty_reason_;  // why the table shows no run; empty while it shows one
  int run_number_ = 0;
  SimulationSettings sweep_base_;            // the settings the last sweep held fixed
  const EquilibriumCurve* curve_ = nullptr;  // the shared curve of the system
  InsightFigureData data_;
  std::optional<RunReport> last_run_;
  std::optional<ColumnLimits> limits_;
  std::unique_ptr<SweepJob> job_;
  std::unique_ptr<TargetPanel> target_;
  unsigned long sweep_generation_ = 0;

  tcl::TimerQueue timers_;
  tcl::Command sweep_cmd_, save_cmd_, setting_cmd_;
};

}  // namespace velmora
