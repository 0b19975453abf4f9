// The simulation page: mode and system choice, feed and column inputs with their range tables,
// the status line, the column picture with the run's labels, the run itself and the restore of
// the last run's settings.
#pragma once

#include <array>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "column/completed_run.hpp"
#include "column/result_files.hpp"
#include "column/settings.hpp"
#include "platform/folder_lock.hpp"
#include "ui/plot_window.hpp"
#include "ui/system_chooser.hpp"
#include "ui/tcl.hpp"
#include "ui/widgets.hpp"

namespace velmora {

class MainApplication;

// A modal yes/no question: its title, text, the detail under the text ("" for none), and the
// answer that Return gives. Escape always answers No.
struct YesNoQuestion {
  std::string title, text, detail;
  bool default_yes = true;
};
using AskQuestion = std::function<bool(const YesNoQuestion&)>;
struct AppState;
struct RunReport;
struct LabelValues;

// The status line after a run's save step: the last status, with the first line of every
// failure before it kept above it, and the results folder (as shown) in a saved run's text.
Outcome save_status_shown(const std::vector<Outcome>& statuses, const std::string& folder_shown);

class SimulationPage {
 public:
  SimulationPage(tcl::Interp& interp, const std::string& container, MainApplication& controller);
  ~SimulationPage();
  SimulationPage(const SimulationPage&) = delete;
  SimulationPage& operator=(const SimulationPage&) = delete;

  const std::string& path() const { return frame_.path(); }

  // The modal yes/no questions (folder overwrite, restore); a message box unless replaced.
  void set_ask(AskQuestion ask) { ask_ = std::move(ask); }
  // Where a run writes its diagnostic lines and tables; standard output unless replaced.
  void set_output(std::ostream& out) { out_ = &out; }
  // Told of every system and mode chosen, and of every run that reaches the solve: a usable
  // one after it is counted, a failed one with its cause.
  void set_system_listener(std::function<void(const std::string&)> f) {
    system_listener_ = std::move(f);
  }
  void set_mode_listener(std::function<void(const std::string&)> f) {
    mode_listener_ = std::move(f);
  }
  void set_run_listener(std::function<void(const RunReport&)> f) { run_listener_ = std::move(f); }

  // The status line's text, its background yellow for an outcome the user should look at
  // and plain for a clean one: each outcome sets it anew.
  void show_status(const Outcome& status);

  void change_mode(const std::string& mode);
  void apply_lab_ranges();
  void apply_design_ranges();
  void change_system(const std::string& system);
  // Shows the system in the chooser and takes it, as choosing it there does.
  void choose_system(const std::string& system);
  // The list of systems grew (a system file was opened): the chooser offers it and the column
  // picture keeps room for its short name.
  void systems_changed();
  void restore_last_settings();
  // The one place where the inputs become settings: the page's name (as typed), mode, system
  // and values as a run uses them, touching nothing. A text that is not a number gives the
  // system's default, a number outside the range in force its nearest bound, the number of
  // stages the integer part. With `replaced`, one line per entry whose text is not the value
  // used: what was typed, what the run uses and why.
  SimulationSettings read_settings(std::vector<std::string>* replaced = nullptr) const;
  // The ranges the inputs hold now (at start-up the wide ones, until a mode or system is chosen).
  InputRanges ranges_in_force() const;
  // The one place where settings become inputs (Restore, Explore's "Use on Simulation Page"):
  // mode, system, the given ranges and each value as the pages show it. A value outside its
  // range goes in at the nearest bound; one line per value moved says so.
  std::vector<std::string> write_settings(const SimulationSettings& settings,
                                          const InputRanges& ranges);
  // One run from the page's inputs to the result files.
  void run_simulation();

  // The mode and system whose ranges the inputs hold.
  const std::string& applied_mode() const { return applied_mode_; }
  const std::string& applied_system() const { return applied_system_; }
  // True only while a system change or a restore is under way.
  bool changing_system() const { return change_system_switch_; }
  bool restoring() const { return restore_settings_switch_; }

  Dropdown& mode_select() { return *mode_select_; }
  SystemChooser& system_select() { return *system_select_; }
  NumberInput& input(Setting s) { return *inputs_[static_cast<std::size_t>(s)]; }
  const NumberInput& input(Setting s) const { return *inputs_[static_cast<std::size_t>(s)]; }
  NumberInput& feed_flow_input() { return input(Setting::F_Lh); }
  NumberInput& feed_composition_input() { return input(Setting::zF); }
  NumberInput& feed_temperature_input() { return input(Setting::TF_C); }
  NumberInput& reboiler_power_input() { return input(Setting::reboiler_power_kW); }
  NumberInput& reflux_ratio_input() { return input(Setting::R); }
  NumberInput& reboiler_efficiency_input() { return input(Setting::reboiler_efficiency_pct); }
  NumberInput& stages_input() { return input(Setting::stages); }
  FilenameInput& name_input() { return *name_input_; }
  const std::string& status_label() const { return info_label_; }
  // The area under the status line that names what is doubtful about the last run, or why it
  // failed: a fixed number of lines, each cut to the width; the whole text is in
  // run_warning_text() and shows in a tip while the pointer is over the area.
  const std::string& run_warning() const { return run_warning_; }
  const std::string& run_warning_text() const { return warning_text_; }
  const std::string& column_canvas() const { return canvas_; }
  const std::string& restore_button() const { return restore_button_; }
  const std::string& start_button() const { return start_button_; }
  const std::string& notice() const { return notice_; }
  const std::string& column_photo() const { return column_photo_; }
  // The plot window of the last successful run, or null before the first one.
  PlotWindow* plot_window() { return plot_window_.get(); }

  // The caption under the column picture naming the run it shows ("Run #3 · Ethanol-Water
  // System · Lab"), while that run's system or mode differs from the form's; "" otherwise.
  std::string picture_caption() const;

  // Writes labels onto the column picture as a run does (tests use it with extreme values).
  void draw_picture_labels(const LabelValues& values);

  static constexpr const char* kDefaultName = "Data";
  static constexpr const char* kWarningColour = velmora::kWarningColour;
  static constexpr int kWarningLines = 3;
  static constexpr const char* kNotice = "\u00a9 The Velmora contributors \u00b7 GPL-3.0-or-later";

 private:
  void build_picture();
  void build_mode_and_status();
  void build_frames();
  void build_system_and_restore();
  void build_inputs();
  void build_run_controls();
  void apply_ranges(const std::string& mode);
  // The bounds, captions and fallback defaults of the system's inputs.
  void apply_bounds(const InputRanges& ranges, const BinarySystem& sys);
  void draw_column_picture();
  void make_room_for_labels();
  void show_warnings(const std::vector<std::string>& warnings);
  void show_warning_tip(bool show);
  void update_picture_caption();
  void remove_run_output();
  // The steps of run_simulation, in order.
  std::string name_for_run(std::vector<std::string>& replaced);
  bool results_folder_ready(const std::string& folder);
  std::optional<SimulationSettings> settings_for_run(const std::string& name,
                                                     std::vector<std::string>& replaced);
  void show_failed_run(const RunReport& run, std::vector<std::string>& replaced);
  void show_completed_run(const CompletedRun& done, const SimulationSettings& s,
                          const std::string& name, const std::string& folder);
  AppState& state();

  tcl::Interp& interp_;
  MainApplication& controller_;
  WidgetFrame frame_;
  AskQuestion ask_;
  std::ostream* out_;

  std::string canvas_, column_photo_, info_label_, run_warning_, notice_;
  std::string settings_frame_, header_frame_, feed_frame_, column_frame_, name_frame_, run_frame_;
  std::string restore_button_, start_button_;
  std::string status_background_, warning_text_, warning_tip_;
  // The mode and system whose ranges were applied last, and the switches that tell the
  // range and system changes which operation called them.
  std::string applied_mode_, applied_system_;
  bool change_system_switch_ = false;
  bool restore_settings_switch_ = false;
  std::unique_ptr<Dropdown> mode_select_;
  std::unique_ptr<SystemChooser> system_select_;
  std::array<std::unique_ptr<NumberInput>, kSettingTable.size()> inputs_;  // by Setting
  std::unique_ptr<FilenameInput> name_input_;
  std::unique_ptr<PlotWindow> plot_window_;
  // Where the plot window was last (moved or resized by the user): the next run's opens there.
  std::string plot_geometry_;
  // The run whose labels the column picture shows.
  struct ShownRun {
    int number;
    std::string system, mode;
  };
  std::optional<ShownRun> shown_run_;
  // Held from the first run's folder check until the application ends: this window is then
  // the results folder's only writer.
  FileLock results_lock_;
  KeptWorkbook kept_workbook_;  // the workbook of the last run, while the file is unchanged
  std::function<void(const std::string&)> system_listener_, mode_listener_;
  std::function<void(const RunReport&)> run_listener_;
  tcl::Command restore_cmd_;
  tcl::Command run_cmd_;
  tcl::Command tip_cmd_;
};

}  // namespace velmora
