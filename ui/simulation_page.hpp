// The simulation page: mode and system choice, feed and column inputs with their range tables,
// the status line, the column picture with the run's labels, the run itself and the restore of
// the last run's settings.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "column/result_files.hpp"
#include "ui/plot_window.hpp"
#include "ui/tcl.hpp"
#include "ui/widgets.hpp"

namespace velmora {

class MainApplication;
struct AppState;
struct RunReport;

class SimulationPage {
 public:
  SimulationPage(tcl::Interp& interp, const std::string& container, MainApplication& controller);
  ~SimulationPage();
  SimulationPage(const SimulationPage&) = delete;
  SimulationPage& operator=(const SimulationPage&) = delete;

  const std::string& path() const { return frame_.path(); }

  // The modal yes/no questions (folder overwrite, restore); a message box unless replaced.
  void set_ask(AskYesNo ask) { ask_ = std::move(ask); }
  // Where a run writes its diagnostic lines and tables; standard output unless replaced.
  void set_output(std::ostream& out) { out_ = &out; }

  void Change_Sim_Mode(const std::string& mode);
  void Lab_Simulation();
  void Design_Simulation();
  void Change_System(const std::string& system);
  void Restore_Last_Settings();
  // One run from the page's inputs to the result files.
  void runsim();

  Dropdown& sim_mode_select() { return *sim_mode_select_; }
  Dropdown& sys_select() { return *sys_select_; }
  NumberInput& QF_slide() { return *QF_slide_; }
  NumberInput& FComp_slide() { return *FComp_slide_; }
  NumberInput& TF_slide() { return *TF_slide_; }
  NumberInput& RP_slide() { return *RP_slide_; }
  NumberInput& R_slide() { return *R_slide_; }
  NumberInput& Qreb_eff_slide() { return *Qreb_eff_slide_; }
  NumberInput& stages_slide() { return *stages_slide_; }
  FilenameInput& var_sim_name() { return *var_sim_name_; }
  const std::string& Info_Label() const { return info_label_; }
  const std::string& D_canvas() const { return canvas_; }
  const std::string& restore_button() const { return restore_button_; }
  const std::string& start_button() const { return start_button_; }
  const std::string& notice() const { return notice_; }
  const std::string& column_photo() const { return column_photo_; }
  // The plot window of the last successful run, or null before the first one.
  NewWindow* NW() { return NW_.get(); }

  static constexpr const char* kDefaultName = "Data";
  static constexpr const char* kNotice = "\u00a9 The Velmora contributors \u00b7 GPL-3.0-or-later";

 private:
  void apply_ranges(const std::string& mode);
  void draw_column_picture();
  void show_status(const Status& status);
  void remove_run_output();
  void draw_labels(const RunReport& run);
  AppState& state();

  tcl::Interp& interp_;
  MainApplication& controller_;
  WidgetFrame frame_;
  AskYesNo ask_;
  std::ostream* out_;

  std::string canvas_, column_photo_, info_label_, notice_;
  std::string settings_frame_, header_frame_, feed_frame_, column_frame_, name_frame_, run_frame_;
  std::string restore_button_, start_button_;
  std::unique_ptr<Dropdown> sim_mode_select_, sys_select_;
  std::unique_ptr<NumberInput> QF_slide_, FComp_slide_, TF_slide_, RP_slide_, R_slide_,
      Qreb_eff_slide_, stages_slide_;
  std::unique_ptr<FilenameInput> var_sim_name_;
  std::unique_ptr<NewWindow> NW_;
  tcl::Command restore_cmd_;
  tcl::Command run_cmd_;
};

}  // namespace velmora
