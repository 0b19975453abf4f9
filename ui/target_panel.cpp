// The Target panel: controls, the search run in slices from the event loop, the outcome with a
// small curve of the runs made, and the found value typed on the simulation page.
#include "ui/target_panel.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "column/case_check.hpp"
#include "column/number_text.hpp"
#include "ui/app.hpp"
#include "ui/photo.hpp"

namespace velmora {

namespace {

// The two quantities a search can aim at; the first is the key box's starting choice.
constexpr const char* kKeys[] = {"xD", "xB"};

// The vary box's entries, in the order of kTargetVaries; the first is the box's starting choice.
std::vector<tcl::Word> vary_names() {
  std::vector<tcl::Word> names;
  for (Setting s : kTargetVaries) names.emplace_back(std::string(target_vary_name(s)));
  return names;
}

// Two decimals and the unit, as the outcome line shows Qc and Qr.
std::string kw_text(double v) {
  return fixed_text(v, 2) + " kW";
}

}  // namespace

// Row 0 holds the key, value and vary controls and row 1 the Find and Use buttons; column 6 holds
// the words strip, which spans both rows and alone takes extra width; column 7 holds the curve
// over its key. The two commands are bound by name, so the buttons call find_pressed and
// use_on_simulation_page.
TargetPanel::TargetPanel(tcl::Interp& interp, const std::string& parent,
                         MainApplication& controller)
    : interp_(interp),
      controller_(controller),
      timers_(interp),
      find_cmd_(interp, "target_find",
                [this](tcl::Args) {
                  find_pressed();
                  return std::string();
                }),
      use_cmd_(interp, "target_use", [this](tcl::Args) {
        use_on_simulation_page();
        return std::string();
      }) {
  frame_ = interp_.child_path(parent, "target");
  interp_.call({"ttk::labelframe", frame_, "-text", "Target"});
  auto caption = [this](const std::string& text, int row, int column) {
    panel_caption(interp_, frame_, text, {row, column});
  };
  auto combo = [this](std::unique_ptr<TclVar>& var, std::string_view stem,
                      const std::vector<tcl::Word>& values, const char* first, int row,
                      int column) {
    var = std::make_unique<TclVar>(interp_, stem, first);
    const std::string box = interp_.child_path(frame_, stem);
    interp_.call({"ttk::combobox", box, "-state", "readonly", "-width", 4, "-textvariable",
                  var->name(), "-values", tcl::list(values)});
    grid_in_panel(interp_, box, {row, column});
    return box;
  };
  caption("Target", 0, 0);
  key_box_ = combo(key_var_, "key", {kKeys[0], kKeys[1]}, kKeys[0], 0, 1);
  caption("Value", 0, 2);
  value_var_ = std::make_unique<TclVar>(interp_, "target_value", "0.8");
  value_entry_ = interp_.child_path(frame_, "value");
  interp_.call({"ttk::entry", value_entry_, "-width", 7, "-textvariable", value_var_->name()});
  bind_select_all(interp_, value_entry_);
  grid_in_panel(interp_, value_entry_, {0, 3});
  caption("Vary", 0, 4);
  vary_box_ =
      combo(vary_var_, "vary", vary_names(), target_vary_name(kTargetVaries[0]).data(), 0, 5);

  find_button_ = panel_button(interp_, frame_, "find", "Find", find_cmd_.name(), {1, 0, 2}, 8);
  use_button_ =
      panel_button(interp_, frame_, "use", "Use on Simulation Page", use_cmd_.name(), {1, 2, 4});
  // Use stays disabled until show_outcome enables it for a found value; find_pressed,
  // clear_outcome and settings_changed disable it again.
  interp_.call({use_button_, "state", "disabled"});
  // Return finds from any control of the panel; on a button it presses that button.
  for (const std::string& w : {key_box_, value_entry_, vary_box_})
    interp_.call({"bind", w, "<Return>", tcl::list({find_button_, "invoke"})});

  // A low strip: the controls, then the outcome in words, then the curve.
  const std::string words = interp_.child_path(frame_, "words");
  interp_.call({"ttk::frame", words});
  interp_.call({"grid", words, "-row", 0, "-column", 6, "-rowspan", 2, "-sticky", "nsew", "-padx",
                5, "-pady", 3});
  interp_.call({"grid", "columnconfigure", frame_, 6, "-weight", 1});
  // The binding's text starts with "+", so each label's command is added to the strip's earlier
  // one instead of replacing it, and both labels follow the width. A strip 300 pixels wide gives a
  // wrap length of 290; one 50 pixels wide gives the floor of 100.
  auto wrapped_label = [this, &words](std::string_view stem, int row) {
    const std::string l = interp_.child_path(words, stem);
    interp_.call({"ttk::label", l, "-text", "", "-wraplength", 200});
    interp_.call({"grid", l, "-row", row, "-column", 0, "-sticky", "nw", "-pady", 2});
    // The lines follow the width the strip leaves them.
    interp_.call(
        {"bind", words, "<Configure>",
         "+" + tcl::list({l, "configure", "-wraplength"}).str() + " [expr {max(%w - 10, 100)}]"});
    return l;
  };
  outcome_label_ = wrapped_label("outcome", 0);
  status_label_ = wrapped_label("status", 1);
  curve_frame_ = interp_.child_path(frame_, "curve");
  interp_.call({"frame", curve_frame_, "-width", kCurveWidth, "-height", kCurveHeight,
                "-background", "white"});
  interp_.call({"grid", curve_frame_, "-row", 0, "-column", 7, "-sticky", "ne", "-padx", 5, "-pady",
                tcl::list({3, 0})});
  // Under the curve, what its marks are, in the window's own type (the curve's is small).
  curve_key_ = interp_.child_path(frame_, "curve_key");
  interp_.call({"ttk::label", curve_key_, "-text", "", "-wraplength", kCurveWidth});
  interp_.call({"grid", curve_key_, "-row", 1, "-column", 7, "-sticky", "nw", "-padx", 5});
  photo_ = create_photo(interp_, "target");
  // A child of the curve frame placed to fill it, so the photo sits in the frame's fixed white
  // area.
  curve_label_ = curve_frame_ + ".image";
  interp_.call(
      {"label", curve_label_, "-image", photo_, "-borderwidth", 0, "-background", "white"});
  interp_.call({"place", curve_label_, "-x", 0, "-y", 0, "-relwidth", 1, "-relheight", 1});
}

// The search goes first; the frame is destroyed only if it still exists, since it may have gone
// with its parent.
TargetPanel::~TargetPanel() {
  search_.reset();
  if (interp_.call({"winfo", "exists", frame_}) == "1") interp_.call({"destroy", frame_});
  delete_photo(interp_, photo_);
}

std::string TargetPanel::status() const {
  return interp_.call({status_label_, "cget", "-text"});
}

std::string TargetPanel::outcome() const {
  return interp_.call({outcome_label_, "cget", "-text"});
}

std::string TargetPanel::curve_key() const {
  return interp_.call({curve_key_, "cget", "-text"});
}

void TargetPanel::set_status(const Outcome& status) {
  show_status_line(interp_, status_label_, status);
}

// The Find button doubles as Stop: while a search exists, pressing it ends that search with the
// count of runs made so far.
void TargetPanel::find_pressed() {
  if (search_) {
    finish("Search stopped after " + std::to_string(search_->result().evaluations) + " runs.");
    return;
  }
  TargetRequest request;
  const auto key = target_key_from(key_var_->get());
  const auto vary = target_vary_from(vary_var_->get());
  const auto value = read_entry_number(value_var_->get());
  if (!key || !vary) {
    set_status({Severity::error, "Choose xD or xB and the setting to vary."});
    return;
  }
  request.key = *key;
  request.vary = *vary;
  // The negated test also refuses NaN, and the bounds are strict: 0 and 1 themselves are refused.
  if (!value || !(*value > 0 && *value < 1)) {
    // Refused: said with what was typed, and the last search's outcome no longer stands.
    const std::string text = value_var_->get();
    clear_outcome();
    set_status(
        {Severity::error,
         "Target value: " +
             (text.find_first_not_of(" \t") == std::string::npos ? std::string("the entry is empty")
              : !value ? "'" + echo_text(text) + "' is not a number"
                       : echo_text(text) + " is outside 0\u20131") +
             " \u2014 no search was run. Value must be a mole fraction between 0 and 1."});
    return;
  }
  request.value = *value;
  // The simulation page's values as a run reads them; a value put in place of what was typed
  // there is said with every line of this search.
  std::vector<std::string> replaced;
  // The base settings are kept after the search starts: slice's texts use its mode, and
  // use_on_simulation_page compares its mode and system with the page's.
  base_ = controller_.simulation_page().read_settings(&replaced);
  replaced_note_.clear();
  // Each replaced line gets a leading space and a closing period, so the note can be appended to
  // every status of this search.
  for (const std::string& r : replaced) replaced_note_ += " " + r + ".";
  if (const std::string problem = target_request_problem(base_, request); !problem.empty()) {
    clear_outcome();
    set_status({Severity::error, problem + "." + replaced_note_});
    return;
  }
  search_ = std::make_unique<TargetSearch>(base_, request);
  result_.reset();
  // Pending slices carry the generation they were started with; finish and the next search both
  // increment it, so callbacks of an ended search return at once.
  const unsigned long generation = ++generation_;
  last_draw_ = std::chrono::steady_clock::now();
  interp_.call({find_button_, "configure", "-text", "Stop"});
  interp_.call({use_button_, "state", "disabled"});
  interp_.call({outcome_label_, "configure", "-text", ""});
  set_status({Severity::ok, "Searching " + std::string(target_vary_name(request.vary)) + " (" +
                                base_.mode + ")\u2026" + replaced_note_});
  // The search runs from the event loop, so the window stays responsive between slices.
  timers_.after(0, [this, generation] { slice(generation); });
}

// Each slice steps for up to kSliceMs and then yields. The time is checked before each step, so a
// slice normally makes at least one step. The curve is redrawn at most once every 300 ms while
// searching.
void TargetPanel::slice(unsigned long generation) {
  if (!search_ || generation != generation_) return;
  const auto start = std::chrono::steady_clock::now();
  while (!search_->done() &&
         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kSliceMs))
    search_->step();
  if (search_->done()) {
    result_ = search_->result();
    const TargetResult& r = *result_;
    finish((r.found ? "Found in " : "Searched in ") + std::to_string(r.evaluations) +
           " runs. Held: " + base_.mode + ", " + fixed_settings_text(base_, r.request.vary) + ".");
    return;
  }
  set_status({Severity::ok,
              "Searching " + std::string(target_vary_name(search_->result().request.vary)) + ": " +
                  std::to_string(search_->result().evaluations) + " runs\u2026" + replaced_note_});
  const auto now = std::chrono::steady_clock::now();
  if (now - last_draw_ > std::chrono::milliseconds(300)) {
    last_draw_ = now;
    draw_curve();
  }
  timers_.after(1, [this, generation] { slice(generation); });
}

// Completed and stopped searches both end here. A stopped search keeps its partial result just
// long enough to draw its runs; it is then dropped, so Use stays disabled and settings_changed
// finds nothing to clear. show_outcome and draw_curve must run before that reset, while result_ is
// still set.
void TargetPanel::finish(const std::string& status) {
  if (search_ && !result_) result_ = search_->result();  // stopped: what it has so far
  const bool completed = search_ && search_->done();
  search_.reset();
  ++generation_;
  interp_.call({find_button_, "configure", "-text", "Find"});
  if (completed) show_outcome();
  // A stopped search found nothing: its runs are drawn without a value marked as found.
  if (result_ && !completed) result_->found.reset();
  if (result_) draw_curve();
  if (!completed) result_.reset();
  set_status({Severity::ok, status + replaced_note_});
}

// Also blanks the photo and the curve key, unlike settings_changed, which leaves the last curve in
// view.
void TargetPanel::clear_outcome() {
  result_.reset();
  interp_.call({use_button_, "state", "disabled"});
  interp_.call({outcome_label_, "configure", "-text", ""});
  interp_.call({photo_, "blank"});
  interp_.call({curve_key_, "configure", "-text", ""});
}

// Called only with result_ set. Use is enabled only when both the found value and its run are
// present.
void TargetPanel::show_outcome() {
  const TargetResult& r = *result_;
  std::string text;
  if (r.found && r.run) {
    const RunReport& run = *r.run;
    text = target_found_text(r.request.vary, *r.found) + ": xD = " + fixed_text(run.state.xD, 4) +
           ", xB = " + fixed_text(run.xB, 4) + ", Qc = " + kw_text(run.Qc) +
           ", Qr = " + kw_text(run.Qr) + ", closure: " + std::string(closure_name(run.closure));
    interp_.call({use_button_, "state", "!disabled"});
  } else {
    text = "No value meets it: " + r.reason + ".";
  }
  interp_.call({outcome_label_, "configure", "-text", text});
}

// Uses the finished result if there is one, otherwise the running search's partial one; with no
// points nothing is drawn. The figure's size in inches is the pixel size divided by kDpi, so
// rendering at the pixel size gives 55 dots per inch.
void TargetPanel::draw_curve() {
  if (!result_ && !search_) return;
  const TargetResult& r = result_ ? *result_ : search_->result();
  if (r.points.empty()) return;
  // Drawn at a low resolution: the figure's fonts and margins suit a small curve.
  constexpr double kDpi = 55;
  put_argb32(interp_, photo_,
             plot::render(target_figure(r, kCurveWidth / kDpi, kCurveHeight / kDpi), kCurveWidth,
                          kCurveHeight));
  // The key mentions grey crosses only when at least one point is unusable, and the red dot only
  // when a value was found.
  const bool crosses =
      std::any_of(r.points.begin(), r.points.end(), [](const TargetPoint& p) { return !p.usable; });
  interp_.call({curve_key_, "configure", "-text",
                std::string("Blue dots: runs that close. Dashed: the target.") +
                    (crosses ? " Grey crosses: runs that fail or do not close." : "") +
                    (r.found ? " Red dot: the value found." : "")});
}

// Stops a running search and drops a standing result, so that a value found for other settings
// cannot be applied. With no result, nothing is said.
void TargetPanel::settings_changed(const std::string& why) {
  if (search_) finish("Search stopped: " + why + ".");
  if (!result_) return;
  result_.reset();
  interp_.call({use_button_, "state", "disabled"});
  interp_.call({outcome_label_, "configure", "-text", ""});
  set_status({Severity::ok, "The " + why + ": find again."});
}

// Acts only on a found value, and only while the page still has the mode and system the search
// read.
void TargetPanel::use_on_simulation_page() {
  if (!result_ || !result_->found) return;
  const TargetResult& r = *result_;
  SimulationPage& page = controller_.simulation_page();
  if (page.mode_select().get() != base_.mode || page.system_select().get() != base_.system) {
    set_status({Severity::error,
                "The simulation page's mode or system is no longer the search's: find again."});
    return;
  }
  // Stages are typed as the nearest integer; every other setting is typed as a real number.
  const double typed = entry_value_for(r.request.vary, *r.found, r.range);
  NumberInput& input = page.input(r.request.vary);
  input.set(r.request.vary == Setting::stages ? Number::integer(std::llround(typed))
                                              : Number::real(typed));
  // The run of what the page now holds: the typed value, in the entry's precision.
  const SimulationSettings settings = page.read_settings();
  // The check run's diagnostic output goes to a discarded stream.
  std::ostringstream quiet;
  const RunReport run = solve_run(settings, quiet);
  const std::string what = target_setting_text(r.request.vary, typed);
  const std::string key(target_key_name(r.request.key));
  // A jump closure counts as not closing, just as an unclosed run does.
  if (run.failed || !run.closed || run.closure == Closure::jump) {
    set_status({Severity::error, "Typed " + what + " on the Simulation page, but its run " +
                                     (run.failed ? "fails" : "does not close") + "."});
    return;
  }
  const double got = r.request.key == TargetKey::xD ? run.state.xD : run.xB;
  // The sign makes only falling short count as a miss: a low xD or a high xB. With a target xD of
  // 0.8, a run giving 0.805 has a miss of -0.005 and meets the target, while one giving 0.79
  // misses by 0.01 unless the tolerance allows it.
  const double miss =
      r.request.key == TargetKey::xD ? r.request.value - got : got - r.request.value;
  if (miss <= kTargetTolerance) {
    set_status({Severity::ok, "Typed " + what +
                                  " on the Simulation page; its run meets the target (" + key +
                                  " = " + fixed_text(got, 4) + ")."});
  } else {
    set_status({Severity::error,
                "Typed " + what + " on the Simulation page; its run misses the target by " +
                    format_text("%.2g", miss) + " (" + key + " = " + fixed_text(got, 6) + ")."});
  }
}

}  // namespace velmora
