// The simulation page's run: run_simulation drives a run from the inputs to the plot window,
// the labels on the column picture and the result files, in named steps.
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "column/app_state.hpp"
#include "column/case_check.hpp"
#include "column/completed_run.hpp"
#include "column/figure.hpp"
#include "column/file_name.hpp"
#include "column/run.hpp"
#include "column/settings.hpp"
#include "platform/paths.hpp"
#include "platform/plot.hpp"
#include "thermo/systems.hpp"
#include "ui/app.hpp"
#include "ui/simulation_page.hpp"

namespace velmora {
namespace {

// "3 pictures and 1 workbook": what an earlier session left in a results folder.
std::string folder_contents_text(const std::string& folder) {
  namespace fs = std::filesystem;
  int pictures = 0, workbooks = 0, others = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (ext == ".png")
      ++pictures;
    else if (ext == ".xlsx")
      ++workbooks;
    else
      ++others;
  }
  auto count = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::vector<std::string> parts;
  if (pictures) parts.push_back(count(pictures, "picture", "pictures"));
  if (workbooks) parts.push_back(count(workbooks, "workbook", "workbooks"));
  if (others) parts.push_back(count(others, "other file", "other files"));
  if (parts.empty()) return "It is empty.";
  std::string text = "It holds ";
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text + ".";
}

}  // namespace

// A name the field's check refuses never reaches a path: the field's default takes its place,
// as when the user leaves the field with it, and the warning line says so.
std::string SimulationPage::name_for_run(std::vector<std::string>& replaced) {
  std::string name = name_input_->get();
  if (name.empty()) {
    name = "1";
    name_input_->set(name);
    replaced.push_back("Simulation File Name: the entry is empty \u2014 the run used " + name);
  } else if (const auto problem = file_name_problem(name)) {
    replaced.push_back("Simulation File Name: '" + echo_text(name) + "' cannot name a file (" +
                       *problem + ") \u2014 the run used the default " + kDefaultName);
    name = kDefaultName;
    name_input_->set(name);
    name_input_->get();  // the check runs again and clears the error text
  }
  return name;
}

// Folder check before the first completed run: locked, and emptied only if the user says so.
bool SimulationPage::results_folder_ready(const std::string& folder) {
  if (const auto in_use = lock_results_folder(folder, results_lock_)) {
    show_status(*in_use);
    return false;
  }
  // The overwrite question names the folder and what it holds; No is the safe answer.
  const FolderCheck check = folder_check(
      folder, state().run_counter, [&](const std::string& title, const std::string& text) {
        return ask_({title, text,
                     std::filesystem::path(folder).lexically_normal().string() + "\n" +
                         folder_contents_text(folder),
                     false});
      });
  if (!check.go) {
    if (check.status) show_status(*check.status);
    return false;
  }
  return true;
}

// The settings as read. An entry whose text is not the value used shows that value from now
// on. nullopt for a system the menu does not offer.
std::optional<SimulationSettings> SimulationPage::settings_for_run(
    const std::string& name, std::vector<std::string>& replaced) {
  const std::size_t name_notes = replaced.size();
  SimulationSettings s = read_settings(&replaced);
  s.name = name;
  if (!find_system(s.system)) return std::nullopt;  // the menu offers known systems only
  if (replaced.size() > name_notes) {
    for (Setting setting : kPageOrder) {
      NumberInput& in = input(setting);
      const double used = setting_value(s, setting);
      if (read_entry_number(in.entry_text()) != used)
        in.set(setting_info(setting).whole ? Number::integer(static_cast<long long>(used))
                                           : Number{used, used == std::trunc(used)});
    }
  }
  for (Setting setting : kPageOrder) {
    input(setting).update_validate();  // a decimal comma
    input(setting).forget_typed();     // said once, on this run's line
  }
  return s;
}

void SimulationPage::show_failed_run(const RunReport& run, std::vector<std::string>& replaced) {
  show_status({Severity::error, "Invalid Settings, Simulation Failed!"});
  replaced.insert(replaced.begin(), std::string(failure_reason(run.failure)));
  show_warnings(replaced);
  if (state().run_counter != 0) remove_run_output();
  if (run_listener_) run_listener_(run);
}

// The plot window and the picture's labels of a usable run, in place of the last run's.
void SimulationPage::show_completed_run(const CompletedRun& done, const SimulationSettings& s,
                                        const std::string& name, const std::string& folder) {
  const int run_number = state().run_counter + 1;
  if (state().run_counter != 0) remove_run_output();
  plot_window_.reset();
  plot_window_ = std::make_unique<PlotWindow>(
      interp_, done.figure, "Distillation Plots",
      plot_geometry_.empty() ? std::string("1200x600") : plot_geometry_, controller_.icon_image());
  plot_window_->set_moved([this](const std::string& geometry) { plot_geometry_ = geometry; });
  plot_window_->set_page_keys([this](int key) { controller_.bring_forward(key); });
  // Beside the run's picture, under a name of its own: the picture itself is never taken over.
  plot_window_->set_suggested_file(
      "Velmora_" + name + "_Figure_Run" + std::to_string(run_number) + ".png",
      std::filesystem::path(folder).lexically_normal().string());
  draw_picture_labels(done.labels);
  shown_run_ = ShownRun{run_number, s.system, s.mode};
  update_picture_caption();
}

void SimulationPage::run_simulation() {
  AppState& st = state();
  std::vector<std::string> replaced;
  const std::string name = name_for_run(replaced);
  // Start-up sets the base folder; until it has, results go beside the program.
  const std::string folder = results_folder(
      st.results_base_folder.empty() ? results_base_folder() : st.results_base_folder, name);
  if (st.run_counter == 0 && !results_folder_ready(folder)) return;

  // Timer, then the settings as read.
  const auto start = RunClock::now();
  const std::optional<SimulationSettings> s = settings_for_run(name, replaced);
  if (!s) return;

  // Solve and judge.
  const RunReport run = solve_run(*s, *out_, start);
  if (run.failed) {
    show_failed_run(run, replaced);
    return;
  }

  // Figure, tables and labels; then presentation and storage.
  const CompletedRun done = complete_run(run, st.run_counter + 1, *out_);
  show_completed_run(done, *s, name, folder);
  const auto statuses = save_results(folder, name, st.run_counter, save_figure_png(done.figure),
                                     done.tables, run.runtime_s, &kept_workbook_);
  if (!statuses.empty())
    show_status(save_status_shown(statuses, folder_as_shown(folder, home_folder())));
  replaced.insert(replaced.end(), run.warnings.begin(), run.warnings.end());
  show_warnings(replaced);

  // Closing.
  name_input_->disable();
  interp_.call({restore_button_, "state", "!disabled"});
  st.record_completed_run(run.settings);
  controller_.fit_minimum_size();
  if (run_listener_) run_listener_(run);
}

}  // namespace velmora
