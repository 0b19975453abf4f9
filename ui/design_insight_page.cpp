// The Design Insight page: layout, the table of column limits, the figure rendered at the
// page's size, and sweeps solved a slice at a time so that the window keeps answering.
#include "ui/design_insight_page.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "column/app_state.hpp"
#include "column/insight_rows.hpp"
#include "column/number_text.hpp"
#include "column/result_files.hpp"
#include "column/settings.hpp"
#include "platform/paths.hpp"
#include "thermo/systems.hpp"
#include "ui/app.hpp"

namespace velmora {

// The state of one sweep in progress: the settings held fixed, the values still to solve in order,
// the index of the next one, the generation that ties timer callbacks to this sweep, and when the
// figure was last drawn. It exists only while a sweep runs; resetting job_ ends the sweep, and any
// slice still scheduled then returns at once.
struct DesignInsightPage::SweepJob {
  SimulationSettings base;
  std::vector<double> values;
  std::size_t next = 0;
  unsigned long generation = 0;
  std::chrono::steady_clock::time_point last_draw;
};

namespace {

// A finite number from an entry; the page's number entries read the same way.
std::optional<double> read_finite(const std::string& text) {
  // Text that reads as a number but is not finite (an infinity or NaN) is treated like unreadable
  // text and gives nullopt, so the range checks of the sweep only ever see finite values.
  const auto v = read_entry_number(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Keeps a label's lines inside its panel: the label asks for no width of its own, so a longer
// text never widens the panel, and wraps at the width the panel's columns give it.
void wrap_to_panel(tcl::Interp& interp, const std::string& label) {
  // A requested width of one character lets the grid column, not the text, set the width; "we"
  // stretches the label across its cell; each resize then sets the wrap length to the label's
  // width less 4, but never below 100. For example, a width of 380 gives 376, and a width of 60
  // gives 100.
  interp.call({label, "configure", "-width", 1});
  interp.call({"grid", "configure", label, "-sticky", "we"});
  interp.call(
      {"bind", label, "<Configure>",
       tcl::list({label, "configure", "-wraplength"}).str() + " [expr {max(%w - 4, 100)}]"});
}

// Tk's save dialog over the toplevel of `widget`, for a sweep's CSV file.
AskSavePath tk_ask_csv_path(tcl::Interp& interp, std::string widget) {
  // The returned function keeps a reference to the interpreter, so the interpreter must outlive
  // it. The toplevel is looked up at each call, and the empty string that the dialog returns on
  // cancel becomes nullopt.
  return [&interp, widget = std::move(widget)](
             const std::string& name, const std::string& folder) -> std::optional<std::string> {
    const tcl::Obj types =
        tcl::list({tcl::list({"CSV files", ".csv"}), tcl::list({"All files", "*"})});
    const std::string path =
        interp.call({"tk_getSaveFile", "-parent", interp.call({"winfo", "toplevel", widget}),
                     "-title", "Save Sweep as CSV", "-initialdir", folder, "-initialfile", name,
                     "-defaultextension", ".csv", "-filetypes", types});
    if (path.empty()) return std::nullopt;
    return path;
  };
}

}  // namespace

// The three Tcl commands call back into this page through `this`; they are members, so they go
// away with the page.
DesignInsightPage::DesignInsightPage(tcl::Interp& interp, const std::string& container,
                                     MainApplication& controller)
    : interp_(interp),
      controller_(controller),
      frame_(interp, container, "design_insight_page"),
      timers_(interp),
      sweep_cmd_(interp, "insight_sweep",
                 [this](tcl::Args) {
                   sweep_button_pressed();
                   return std::string();
                 }),
      save_cmd_(interp, "insight_save",
                [this](tcl::Args) {
                  save_csv();
                  return std::string();
                }),
      setting_cmd_(interp, "insight_setting", [this](tcl::Args) {
        setting_chosen();
        return std::string();
      }) {
  ask_save_path_ = tk_ask_csv_path(interp_, path());

  const std::string& page = path();
  // Row 0 has weight 1, so the figure takes any spare height; columns 0 and 1 have equal weight,
  // so the sweep and limits panels share the width evenly.
  interp_.call({page, "configure", "-background", "white"});
  // The figure across the top; under it the sweep and the limits side by side, then the
  // target strip.
  interp_.call({"grid", "rowconfigure", page, 0, "-weight", 1});
  interp_.call({"grid", "columnconfigure", page, 0, "-weight", 1});
  interp_.call({"grid", "columnconfigure", page, 1, "-weight", 1});
  // The widgets must exist before the two calls below, because set_system reaches the Save CSV
  // button, the progress bar, the table rows, the target panel and the figure.
  build_figure();
  build_sweep();
  build_limits_table();
  build_target();

  // Setting mode_ to the simulation page's mode means a later set_mode with that same mode returns
  // early. set_system then runs with system_ still empty, so it treats the call as the first one:
  // the target panel is not told, and the sweep status stays blank.
  mode_ = controller_.simulation_page().mode_select().get();
  set_system(controller_.simulation_page().system_select().get());
}

void DesignInsightPage::build_figure() {
  // The figure fills what the controls leave; it asks for little so the window keeps the
  // simulation page's size, and is rendered anew at the size it gets.
  FigureViewOptions figure_options;
  figure_options.photo_stem = "insight";
  // Requesting only 600 by 240 keeps the figure from widening the window; the figure is drawn at
  // whatever size the grid gives it.
  figure_options.frame_width = 600;
  figure_options.frame_height = 240;
  figure_options.smallest_px = 50;  // not laid out yet
  // The figure draws only while this page is on screen. render rebuilds the figure from data_ on
  // each call, so a change to data_ appears at the next redraw.
  figure_options.may_draw = [this] { return visible(); };
  figure_options.render = [this](int width, int height) {
    return plot::render(build_insight_figure(data_), width, height);
  };
  figure_ = std::make_unique<FigureView>(interp_, interp_.child_path(path(), "figure"),
                                         std::move(figure_options));
  interp_.call({"grid", figure_->path(), "-row", 0, "-column", 0, "-columnspan", 2, "-sticky",
                "nsew", "-padx", 5, "-pady", 5});
  // Save Figure As… in the figure's top right corner.
  save_figure_cmd_ =
      std::make_unique<tcl::Command>(interp_, "insight_save_figure", [this](tcl::Args) {
        save_figure();
        return std::string();
      });
  ask_figure_path_ = tk_ask_figure_path(interp_, path());
  // The button sits on the figure and runs insight_save_figure, which calls save_figure.
  save_figure_button_ = figure_->add_save_button(save_figure_cmd_->name());
}

void DesignInsightPage::build_sweep() {
  // The setting to sweep, its range and points, Sweep and Save CSV, the progress and status.
  sweep_frame_ = interp_.child_path(path(), "sweep");
  interp_.call({"ttk::labelframe", sweep_frame_, "-text", "One-Setting Sweep"});
  interp_.call(
      {"grid", sweep_frame_, "-row", 1, "-column", 0, "-sticky", "nsew", "-padx", 10, "-pady", 10});
  auto caption = [this](const std::string& text, int row, int column) {
    panel_caption(interp_, sweep_frame_, text, {row, column});
  };
  std::vector<tcl::Word> labels;
  // The combobox offers the label of each setting in kSettings, starting at R's. Everywhere else,
  // the chosen setting is found again by comparing these labels with the variable's value.
  for (Setting s : kSettings) labels.emplace_back(setting_label(s));
  setting_var_ = std::make_unique<TclVar>(interp_, "insight_setting", setting_label(Setting::R));
  caption("Setting", 0, 0);
  setting_box_ = interp_.child_path(sweep_frame_, "setting");
  interp_.call({"ttk::combobox", setting_box_, "-state", "readonly", "-width", 24, "-textvariable",
                setting_var_->name(), "-values", tcl::list(labels)});
  grid_in_panel(interp_, setting_box_, {0, 1, 5});
  // Choosing a setting calls setting_chosen, which fills From and To with that setting's allowed
  // range.
  interp_.call({"bind", setting_box_, "<<ComboboxSelected>>", tcl::list({setting_cmd_.name()})});

  // The stem names both the Tcl variable and the entry widget. Each entry sits in row 1 at the
  // given column, and the widget path is returned.
  auto entry = [this](std::unique_ptr<TclVar>& var, std::string_view stem, int width, int column) {
    var = std::make_unique<TclVar>(interp_, stem, "");
    const std::string e = interp_.child_path(sweep_frame_, stem);
    interp_.call({"ttk::entry", e, "-width", width, "-textvariable", var->name()});
    bind_select_all(interp_, e);
    grid_in_panel(interp_, e, {1, column});
    return e;
  };
  caption("From", 1, 0);
  from_entry_ = entry(from_var_, "from", 8, 1);
  caption("To", 1, 2);
  to_entry_ = entry(to_var_, "to", 8, 3);
  caption("Points", 1, 4);
  points_entry_ = entry(points_var_, "points", 5, 5);
  // From and To start empty and are filled from the range by setting_chosen; Points starts at the
  // default count.
  points_var_->set(std::to_string(kDefaultSweepPoints));

  sweep_button_ = panel_button(interp_, sweep_frame_, "sweep_button", "Sweep", sweep_cmd_.name(),
                               {.row = 2, .column = 0, .columns = 2, .pady = 5}, 10);
  save_button_ = panel_button(interp_, sweep_frame_, "save_button", "Save CSV\u2026",
                              save_cmd_.name(), {.row = 2, .column = 2, .columns = 2, .pady = 5});
  // Save CSV stays disabled until finish_sweep leaves at least one solved point.
  interp_.call({save_button_, "state", "disabled"});
  progress_ = interp_.child_path(sweep_frame_, "progress");
  // A maximum of 1 is only a starting value; sweep_button_pressed sets the maximum to the number
  // of values before it solves any.
  interp_.call({"ttk::progressbar", progress_, "-orient", "horizontal", "-length", 160, "-mode",
                "determinate", "-maximum", 1, "-value", 0});
  grid_in_panel(interp_, progress_, {.row = 2, .column = 4, .columns = 2, .pady = 5}, "we");
  status_label_ = interp_.child_path(sweep_frame_, "status");
  interp_.call({"ttk::label", status_label_, "-text", "", "-wraplength", 380});
  grid_in_panel(interp_, status_label_, {3, 0, 6});
  wrap_to_panel(interp_, status_label_);
  // Where a file went, or why it did not, on a line of its own: an error there leaves the
  // sweep's summary as it was.
  save_label_ = interp_.child_path(sweep_frame_, "save_status");
  // set_status blanks this line and set_save_status writes only this line, so a failed save never
  // overwrites the sweep summary above it.
  interp_.call({"ttk::label", save_label_, "-text", "", "-wraplength", 380});
  grid_in_panel(interp_, save_label_, {4, 0, 6});
  wrap_to_panel(interp_, save_label_);
}

void DesignInsightPage::build_limits_table() {
  // The small table of the run's limits.
  table_frame_ = interp_.child_path(path(), "limits");
  interp_.call({"ttk::labelframe", table_frame_, "-text", "Column Limits"});
  interp_.call(
      {"grid", table_frame_, "-row", 1, "-column", 1, "-sticky", "nsew", "-padx", 10, "-pady", 10});
  // First the run the table describes, or why it describes none.
  run_label_ = interp_.child_path(table_frame_, "run");
  interp_.call({"ttk::label", run_label_, "-text", "", "-wraplength", 420});
  interp_.call({"grid", run_label_, "-row", 0, "-column", 0, "-columnspan", 4, "-sticky", "w",
                "-padx", 5, "-pady", tcl::list({3, 5})});
  wrap_to_panel(interp_, run_label_);
  int row = 0;
  // With no system, limits or stages, insight_rows is called here only for the row names; each
  // value label starts with the no-value text until update_table fills it.
  for (const InsightRow& shown : insight_rows("", std::nullopt, nullptr, 0)) {
    const std::string& name = shown.name;
    const std::string l = interp_.child_path(table_frame_, "name");
    const std::string v = interp_.child_path(table_frame_, "value");
    interp_.call({"ttk::label", l, "-text", name});
    interp_.call({"ttk::label", v, "-text", kNoInsightValue});
    // Two rows of the table side by side keep it short.
    const int r = 1 + row % 5, c = row / 5 * 2;
    interp_.call({"grid", l, "-row", r, "-column", c, "-sticky", "w", "-padx", 5});
    interp_.call({"grid", v, "-row", r, "-column", c + 1, "-sticky", "w", "-padx", 5});
    // table_rows_ pairs each row name with its value label; update_table and table_value find rows
    // by that name.
    table_rows_.emplace_back(name, v);
    ++row;
  }
  hint_label_ = interp_.child_path(table_frame_, "hint");
  interp_.call(
      {"ttk::label", hint_label_, "-text", "", "-wraplength", 420, "-foreground", kWarningColour});
  // The hint goes in grid row 6, below the five table rows, across all four columns.
  grid_in_panel(interp_, hint_label_, {.row = 6, .column = 0, .columns = 4, .pady = 5});
  wrap_to_panel(interp_, hint_label_);
}

void DesignInsightPage::build_target() {
  // Design to a target, in a strip under the sweep and the limits.
  target_ = std::make_unique<TargetPanel>(interp_, path(), controller_);
  // The target panel spans both columns under the sweep and limits panels, with padding only below
  // it.
  interp_.call({"grid", target_->path(), "-row", 2, "-column", 0, "-columnspan", 2, "-sticky",
                "nsew", "-padx", 10, "-pady", tcl::list({0, 10})});
}

DesignInsightPage::~DesignInsightPage() {
  // The sweep job and the target panel go first, then the page frame, which is the parent of the
  // target panel's widget.
  job_.reset();
  target_.reset();
  frame_.destroy();
}

bool DesignInsightPage::visible() const {
  // Used by the figure's may_draw, so the figure draws nothing while another page is showing.
  return controller_.current_page() == PageKind::DesignInsight;
}

const std::vector<SweepPoint>& DesignInsightPage::sweep_points() const {
  // A static empty vector lets the function return a reference even when there is no sweep.
  static const std::vector<SweepPoint> none;
  return data_.sweep ? data_.sweep->points : none;
}

void DesignInsightPage::set_system(const std::string& system) {
  const BinarySystem* sys = find_system(system);
  // An unknown system name, or the system already shown, changes nothing. first is true only for
  // the call from the constructor.
  if (!sys || system == system_) return;
  const bool first = system_.empty();
  system_ = system;
  // A sweep of the former system no longer matches the page.
  if (job_) finish_sweep("Sweep stopped: the system changed.");
  if (target_ && !first) target_->settings_changed("system changed");
  clear_sweep(first ? "" : "The system changed to the " + system + ": sweep again.");
  // The figure's data and the equilibrium curve are those of the new system; curve_ is what
  // column_limits and sweep_point solve against.
  data_.mvc = std::string(sys->mvc_symbol);
  data_.measured_azeotrope = sys->measured_azeotrope;
  data_.phase = phase_diagram(*sys);
  curve_ = &equilibrium_curve(*sys);
  // The table keeps only a run of this system, in the mode now chosen.
  if (last_run_ && last_run_->settings.system == system_ && empty_reason_.empty()) {
    limits_ = column_limits(*last_run_, *curve_);
  } else {
    limits_.reset();
  }
  // force refills From and To with the new system's range even when the mode|system key looks
  // unchanged.
  refresh_range(true);
  update_table();
  redraw();
}

void DesignInsightPage::show_run(const RunReport& run, int run_number) {
  // A report with no system is ignored. A failed run keeps the previous successful run in
  // last_run_, but the reason set by clear_limits hides it until a run succeeds.
  if (!run.sys) return;
  if (run.failed) {
    clear_limits("The last run failed (" + run.settings.mode + ", " + run.settings.system +
                 "): the table shows no run until one succeeds.");
    return;
  }
  // last_run_ and the cleared reason are set before set_system, so a system switch already finds
  // this run valid; the limits are then recomputed against the curve of the run's own system.
  last_run_ = run;
  run_number_ = run_number;
  empty_reason_.clear();
  mode_ = run.settings.mode;
  if (run.settings.system != system_) set_system(run.settings.system);
  limits_ = column_limits(run, *curve_);
  // The sweep's mark of the last run follows it.
  if (data_.sweep) data_.sweep->run_value = setting_value(run.settings, data_.sweep->setting);
  update_table();
  redraw();
}

void DesignInsightPage::set_mode(const std::string& mode) {
  // A mode change stops any running sweep, tells the target panel and drops the sweep. A shown run
  // is cleared with a reason (clear_limits redraws); with no run, only a redraw is needed.
  if (mode == mode_) return;
  mode_ = mode;
  if (job_) finish_sweep("Sweep stopped: the mode changed.");
  target_->settings_changed("mode changed");
  clear_sweep("The mode changed to " + mode + ": sweep again.");
  if (last_run_) {
    clear_limits("The mode changed to " + mode + ": run a simulation to see its column limits.");
  } else {
    redraw();
  }
}

void DesignInsightPage::clear_limits(const std::string& why) {
  // The reason stays in empty_reason_ until show_run gets a successful run, and update_table shows
  // it as the hint.
  empty_reason_ = why;
  limits_.reset();
  update_table();
  redraw();
}

void DesignInsightPage::clear_sweep(const std::string& status) {
  // No redraw happens here; every caller redraws afterward, or leaves that to finish_sweep.
  data_.sweep.reset();
  interp_.call({save_button_, "state", "disabled"});
  interp_.call({progress_, "configure", "-value", 0});
  set_status({Severity::ok, status});
}

void DesignInsightPage::shown() {
  // The page has just come back into the window: lay it out before drawing at its size.
  interp_.call({"update", "idletasks"});
  set_system(controller_.simulation_page().system_select().get());
  refresh_range(false);
  if (figure_->stale()) redraw();
}

std::string DesignInsightPage::table_value(const std::string& row) const {
  for (const auto& [name, label] : table_rows_)
    if (name == row) return interp_.call({label, "cget", "-text"});
  return {};
}

std::string DesignInsightPage::hint() const {
  return interp_.call({hint_label_, "cget", "-text"});
}

std::string DesignInsightPage::run_caption() const {
  return interp_.call({run_label_, "cget", "-text"});
}

std::string DesignInsightPage::sweep_status() const {
  return interp_.call({status_label_, "cget", "-text"});
}

std::string DesignInsightPage::save_status() const {
  return interp_.call({save_label_, "cget", "-text"});
}

void DesignInsightPage::update_table() {
  auto put = [this](const std::string& row, const std::string& text) {
    for (const auto& [name, label] : table_rows_)
      if (name == row) interp_.call({label, "configure", "-text", text});
  };
  std::string hint;
  // A run is shown only when there are limits, there is a run, and no reason hides it.
  const bool have = limits_ && last_run_ && empty_reason_.empty();
  const auto& az = data_.phase.azeotrope;
  for (const InsightRow& row :
       insight_rows(system_, az, have ? &*limits_ : nullptr, have ? last_run_->settings.stages : 0))
    put(row.name, row.value);
  if (!have) {
    // The first hint that applies wins: a stored reason, then a run of another system, then no run
    // at all.
    hint = !empty_reason_.empty() ? empty_reason_
           : last_run_            ? "The last run was of the " + last_run_->settings.system +
                             "; run this system to see its column limits."
                       : "Run a simulation to see the column limits of its run.";
    // With no run, the figure draws no run lines and shows the hint in their place.
    data_.run.reset();
    data_.run_hint = hint;
    interp_.call({run_label_, "configure", "-text", "No run shown."});
  } else {
    const SimulationSettings& rs = last_run_->settings;
    interp_.call({run_label_, "configure", "-text",
                  "Run #" + std::to_string(run_number_) + ": " + rs.system + ", " + rs.mode +
                      ", R = " + number_text(rs.R) + ", " + std::to_string(rs.stages) + " stages"});
    const ColumnLimits& l = *limits_;
    const MinimumReflux& m = l.reflux;
    const OperatingLines lines = run_operating_lines(*last_run_);
    // The first check that applies sets the hint; when none applies, the hint stays empty. Written
    // as !(xD > xB), the test also catches a NaN in either value. For example, xD = 0.5 and xB =
    // 0.5 gives the first message.
    if (!(lines.xD > lines.xB))
      hint =
          "The distillate is no richer than the bottoms (xD \u2264 xB): the column separates "
          "nothing, so it has no stages to count.";
    else if (l.below_minimum_reflux || !last_run_->ideal_complete)
      hint = "R is below R_min: the ideal staircase cannot reach xB.";
    else if (!std::isfinite(m.R_min))
      hint = "No reflux keeps the operating lines under the equilibrium curve.";
    // The figure gets the run's operating lines, its R and its limits.
    data_.run = LimitsView{lines, l.R, l};
    data_.run_hint.clear();
  }
  interp_.call({hint_label_, "configure", "-text", hint});
}

// ---- Sweep ----

void DesignInsightPage::refresh_range(bool force) {
  SimulationPage& sim = controller_.simulation_page();
  // The key joins the simulation page's mode and this page's system with "|"; a change of either
  // one, or force, refills From and To.
  const std::string key = sim.mode_select().get() + "|" + system_;
  if (!force && key == range_key_) return;
  range_key_ = key;
  setting_chosen();
}

void DesignInsightPage::setting_chosen() {
  SimulationPage& sim = controller_.simulation_page();
  const auto ranges = input_ranges(sim.mode_select().get(), system_);
  // The figure and the file of a sweep of another setting would no longer match the controls.
  if (data_.sweep && !job_ && setting_label(data_.sweep->setting) != setting_var_->get()) {
    clear_sweep("");
    redraw();
  }
  // With no ranges for this mode and system, From and To keep their text. Otherwise both are
  // overwritten with the range's ends, replacing anything the user typed.
  if (!ranges) return;
  for (Setting s : kSettings) {
    if (setting_label(s) != setting_var_->get()) continue;
    const Range r = setting_range(*ranges, s);
    from_var_->set(number_text(r.minimum));
    to_var_->set(number_text(r.maximum));
  }
}

void DesignInsightPage::set_status(const Outcome& status) {
  // A new sweep status also blanks the save line, so an old save message does not sit beside it.
  show_status_line(interp_, status_label_, status);
  show_status_line(interp_, save_label_, {Severity::ok, ""});
}

void DesignInsightPage::set_save_status(const Outcome& status) {
  show_status_line(interp_, save_label_, status);
}

void DesignInsightPage::sweep_button_pressed() {
  // While a sweep runs the button reads Stop: pressing it keeps the points solved so far and
  // enables saving them.
  if (job_) {
    finish_sweep("Sweep stopped after " + std::to_string(sweep_points().size()) + " points.");
    return;
  }
  SimulationPage& sim = controller_.simulation_page();
  // The sweep always uses the system that the simulation page shows now.
  set_system(sim.system_select().get());
  const std::string mode = sim.mode_select().get();
  const auto ranges = input_ranges(mode, system_);
  std::optional<Setting> setting;
  // The setting is matched back from its combobox label.
  for (Setting s : kSettings)
    if (setting_label(s) == setting_var_->get()) setting = s;
  if (!ranges || !setting) {
    set_status({Severity::error, "Choose a setting to sweep."});
    return;
  }
  const Range range = setting_range(*ranges, *setting);
  const std::string allowed = number_text(range.minimum) + " to " + number_text(range.maximum);
  const auto from = read_finite(from_var_->get());
  const auto to = read_finite(to_var_->get());
  // The checks run in order (setting, From, To, Points) and stop at the first error, which appears
  // on the status line.
  if (!from || !range.contains(*from)) {
    set_status({Severity::error, "From must be a number from " + allowed + " (" + mode + ")."});
    return;
  }
  if (!to || !range.contains(*to)) {
    set_status({Severity::error, "To must be a number from " + allowed + " (" + mode + ")."});
    return;
  }
  const auto points = read_finite(points_var_->get());
  // Points must be whole and within 1 to kMaxSweepPoints; for example, "2.5" fails the floor test
  // and "0" fails the lower bound.
  if (!points || *points != std::floor(*points) || *points < 1 || *points > kMaxSweepPoints) {
    set_status({Severity::error, "Points must be a whole number from 1 to " +
                                     std::to_string(kMaxSweepPoints) + "."});
    return;
  }

  // The other settings as the simulation page holds them, read the way a run reads them.
  auto job = std::make_unique<SweepJob>();
  // sweep_base_ keeps a copy of the fixed settings for the CSV file and the final summary, both of
  // which are used after job_ is gone.
  job->base = sim.read_settings();
  job->base.system = system_;
  sweep_base_ = job->base;
  job->values = sweep_values(*setting, *from, *to, static_cast<int>(*points));
  // Each sweep gets a new generation, so a slice scheduled for an earlier sweep finds a different
  // number and returns.
  job->generation = ++sweep_generation_;
  job->last_draw = std::chrono::steady_clock::now();

  SweepView view;
  view.setting = *setting;
  view.from = *from;
  view.to = *to;
  // The last run's value of the setting is marked, where the run is one of these settings.
  if (last_run_ && empty_reason_.empty() && last_run_->settings.system == system_)
    view.run_value = setting_value(last_run_->settings, *setting);
  data_.sweep = view;
  interp_.call(
      {progress_, "configure", "-maximum", static_cast<int>(job->values.size()), "-value", 0});
  interp_.call({sweep_button_, "configure", "-text", "Stop"});
  interp_.call({save_button_, "state", "disabled"});
  set_status({Severity::ok, "Sweeping " + std::string(setting_label(*setting)) + ": 0 of " +
                                std::to_string(job->values.size()) + " points"});
  const unsigned long generation = job->generation;
  job_ = std::move(job);
  redraw();  // the previous sweep's curves go at once
  // The first slice runs from the event loop, so the button press returns and the window updates
  // before solving starts.
  timers_.after(0, [this, generation] { sweep_slice(generation); });
}

void DesignInsightPage::sweep_slice(unsigned long generation) {
  // This stops slices of a stopped or replaced sweep, and slices left running after the sweep was
  // cleared.
  if (!job_ || job_->generation != generation || !data_.sweep) return;
  SweepJob& job = *job_;
  SweepView& view = *data_.sweep;
  // Solve until the slice's time is up, then let the event loop turn.
  const auto start = std::chrono::steady_clock::now();
  // Points are solved one at a time until kSliceMs has passed. The time is checked only between
  // points, so one slow point can run past the slice.
  while (job.next < job.values.size() &&
         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kSliceMs)) {
    view.points.push_back(sweep_point(job.base, view.setting, job.values[job.next], *curve_));
    ++job.next;
  }
  const std::size_t done = job.next, total = job.values.size();
  interp_.call({progress_, "configure", "-value", static_cast<int>(done)});
  // The points are counted as failed, or as solved but not closed. For example, with 20 points, 2
  // failed and 3 open, the status reads "20 points: 2 failed, 3 not closed. Held: " followed by
  // the mode and the fixed settings.
  if (done == total) {
    std::size_t failed = 0, open = 0;
    for (const SweepPoint& p : view.points) {
      if (p.failed)
        ++failed;
      else if (!p.closed)
        ++open;
    }
    finish_sweep(std::to_string(total) + " points: " + std::to_string(failed) + " failed, " +
                 std::to_string(open) + " not closed. Held: " + sweep_base_.mode + ", " +
                 fixed_settings_text(sweep_base_, view.setting) + ".");
    return;
  }
  set_status({Severity::ok, "Sweeping " + std::string(setting_label(view.setting)) + ": " +
                                std::to_string(done) + " of " + std::to_string(total) + " points"});
  // The figure follows a long sweep twice a second.
  const auto now = std::chrono::steady_clock::now();
  // While the sweep runs, the figure is redrawn at most every 500 ms; finish_sweep draws the final
  // figure.
  if (now - job.last_draw > std::chrono::milliseconds(500)) {
    job.last_draw = now;
    redraw();
  }
  // The next slice carries the same generation, so stopping or starting another sweep cancels it.
  timers_.after(1, [this, generation] { sweep_slice(generation); });
}

void DesignInsightPage::finish_sweep(const std::string& status) {
  // Resetting the job first makes any slice still scheduled return; Save CSV is enabled only when
  // at least one point was solved.
  job_.reset();
  interp_.call({sweep_button_, "configure", "-text", "Sweep"});
  if (!sweep_points().empty()) interp_.call({save_button_, "state", "!disabled"});
  set_status({Severity::ok, status});
  redraw();
}

void DesignInsightPage::save_csv() {
  if (!data_.sweep || data_.sweep->points.empty()) return;
  const SweepView& view = *data_.sweep;
  // The file is named after the swept setting's key. The folder is the session's results base, or
  // the default base; inside it, the results folder for the name on the simulation page is used
  // when that folder exists, and the base otherwise.
  const std::string name = "Velmora_Sweep_" + std::string(setting_key(view.setting)) + ".csv";
  // The results folder of the name on the simulation page, where it exists already.
  const AppState& st = controller_.app_state();
  const std::string base =
      st.results_base_folder.empty() ? results_base_folder() : st.results_base_folder;
  std::string folder =
      results_folder(base, controller_.simulation_page().name_input().entry_text());
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) folder = base;
  // lexically_normal tidies the folder for the dialog; for example, "a/./b/../c" becomes "a/c".
  const auto file = ask_save_path_(name, std::filesystem::path(folder).lexically_normal().string());
  if (!file) return;
  // The chosen path is checked before writing; a problem is reported on the save line and no file
  // is written.
  if (const auto problem = results_file_problem(*file)) {
    set_save_status({Severity::error, "Not saved: " + *problem});
    return;
  }
  try {
    save_sweep_csv(*file, sweep_base_, view.setting, view.points);
  } catch (const std::system_error& e) {
    set_save_status({Severity::error,
                     "Not saved: could not write " + *file + ": " + write_failure(e, *file),
                     e.code().message()});
    return;
  }
  set_save_status({Severity::ok, "Saved " + *file});
}

// ---- Figure ----

void DesignInsightPage::save_figure() {
  // With no figure dialog set, the button does nothing.
  if (!ask_figure_path_) return;
  const std::string& base = controller_.app_state().results_base_folder;
  const auto file =
      ask_figure_path_("Velmora_Design_Insight.png", base.empty() ? results_base_folder() : base);
  if (!file) return;
  // The figure is rendered afresh from data_ into the file rather than copied from the screen, and
  // the outcome goes to the save line.
  const Outcome o = save_figure_as(build_insight_figure(data_), *file);
  set_save_status(o);
}

void DesignInsightPage::redraw() {
  // FigureView decides whether to draw, using may_draw and its own size.
  figure_->redraw();
}

}  // namespace velmora
