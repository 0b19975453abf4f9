// The column model for the browser: thermo/ and column/ bound to JavaScript with embind. Every
// call takes and gives JSON texts, so the page reads the batch tool's record with its own keys.
#include <emscripten/bind.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "column/case_check.hpp"
#include "column/column_limits.hpp"
#include "column/explore_text.hpp"
#include "column/figure.hpp"
#include "column/insight_figure.hpp"
#include "column/insight_rows.hpp"
#include "column/phase_diagram.hpp"
#include "column/phase_diagram_record.hpp"
#include "column/run.hpp"
#include "column/run_block.hpp"
#include "column/run_record.hpp"
#include "column/settings.hpp"
#include "column/settings_json.hpp"
#include "column/sweep.hpp"
#include "column/target_design.hpp"
#include "platform/plot.hpp"
#include "web/core/figure_json.hpp"
#include "web/core/settings_table.hpp"

namespace velmora::web {

namespace {

using nlohmann::json;

// A setting as the page or a link hands it over: a number is taken as its shortest text (which
// reads back to the same double), a text as typed.
std::string given_text(const json& settings, std::string_view name) {
  const std::string key(name);
  if (!settings.contains(key)) return {};
  const json& v = settings.at(key);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  if (v.is_number()) return number_text(v.get<double>());
  return {};
}

CheckedCase checked_case(const json& settings) {
  const std::string system = settings.value("system", std::string());
  const std::string mode = settings.value("mode", std::string());
  std::array<std::string, kCaseNumbers> texts;
  std::array<std::string_view, kCaseNumbers> views;
  for (std::size_t i = 0; i < kCaseNumbers; ++i) {
    texts[i] = given_text(settings, kCaseColumns[2 + i]);
    views[i] = texts[i];
  }
  return check_case(system, mode, views);
}

// A run's block of the results workbook: {"cells": [[row, column, value], ...], "widths":
// [[column, characters], ...], "block_columns"}, columns from the block's first.
json run_block_json(const RunResults& results) {
  const RunBlock block = run_block(results);
  json cells = json::array();
  for (const BlockCell& c : block.cells) {
    json value;
    if (const auto* text = std::get_if<std::string>(&c.value))
      value = *text;
    else if (const auto* whole = std::get_if<long long>(&c.value))
      value = *whole;
    else
      value = json_number(std::get<double>(c.value));
    cells.push_back({c.row, c.column, value});
  }
  json widths = json::array();
  for (const ColumnWidth& w : block.widths) widths.push_back({w.column, w.characters});
  return {{"cells", cells}, {"widths", widths}, {"block_columns", kBlockColumns}};
}

// Design Insight's table as [[name, value], ...], the window's rows.
json insight_rows_json(const std::vector<InsightRow>& rows) {
  json out = json::array();
  for (const InsightRow& r : rows) out.push_back({r.name, r.value});
  return out;
}

json tables_json(const RunResults& results) {
  auto table = [](const Table& t) {
    json rows = json::array();
    for (const auto& row : t.rows) {
      json cells = json::array();
      for (const Cell& c : row) {
        if (const auto* i = std::get_if<long long>(&c)) {
          cells.push_back(*i);
        } else if (const auto* d = std::get_if<double>(&c)) {
          cells.push_back(json_number(*d));
        } else {
          cells.push_back(std::get<std::string>(c));
        }
      }
      rows.push_back(std::move(cells));
    }
    return json{{"column_labels", t.column_labels}, {"row_labels", t.row_labels}, {"rows", rows}};
  };
  return {
      {"trays", table(results.trays)},         {"column_settings", table(results.column_settings)},
      {"run_info", table(results.run_info)},   {"enriching", table(results.enriching)},
      {"stripping", table(results.stripping)}, {"column_design", table(results.column_design)}};
}

}  // namespace

// The runs of one page: the equilibrium curves of the systems it has shown (built once each)
// and the pinned column. Owned by the page; nothing here is shared between pages.
class Explorer {
 public:
  // settings: {"system", "mode", "F_Lh", "zF", "TF", "R", "Na", "RP", "Qreb_eff_set"} as numbers
  // or texts. Gives {"problems": [...]} for settings out of range, else the run: "record" (the
  // batch tool's object, with the column limits of a usable run), "failure_reason", "status"
  // (the results line), "warnings", "figure", "tables" and "pinned_label" (the pinned
  // column's legend entry, "" with no pin).
  std::string run(const std::string& settings_text, int run_number) {
    const json settings = json::parse(settings_text, nullptr, false);
    if (settings.is_discarded() || !settings.is_object())
      return json{{"problems", {"the settings are not a JSON object"}}}.dump();
    const CheckedCase checked = checked_case(settings);
    if (!checked.problems.empty()) return json{{"problems", checked.problems}}.dump();

    std::ostream quiet(nullptr);  // takes nothing: the page shows no diagnostic lines
    const RunReport run = solve_run(checked.settings, quiet);
    json out;
    out["problems"] = json::array();
    std::optional<ColumnLimits> limits;
    if (!run.failed) limits = column_limits(run, equilibrium_curve(*run.sys));
    out["record"] = run_record(run, run_number, limits ? &*limits : nullptr);
    out["failure_reason"] = std::string(failure_reason(run.failure));
    out["status"] = run.failed ? std::string(kExploreFailedText) : results_line(run, *limits);
    out["warnings"] = run.warnings;
    // The pinned column's legend names the settings in which it differs from this run, as
    // the window's does.
    if (pinned_) pinned_->label = pinned_label(pin_settings_, run.settings);
    out["pinned_label"] = pinned_ ? pinned_->label : std::string();
    if (run.failed) {
      out["figure"] = figure_json(build_empty_figure(std::string(run.sys->mvc_symbol)));
      last_figure_.reset();
    } else {
      last_figure_ = figure_data(run);
      last_settings_ = run.settings;
      out["figure"] = figure_json(build_figure(*last_figure_, pinned_ ? &*pinned_ : nullptr));
      const RunResults tables = build_tables(run, run_number);
      out["tables"] = tables_json(tables);
      out["block"] = run_block_json(tables);
    }
    return out.dump();
  }

  // Keeps the last usable run's column to draw faintly under the next ones.
  bool pin() {
    if (!last_figure_) return false;
    pin_settings_ = last_settings_;
    pinned_ = PinnedOverlay{*last_figure_, pinned_label(pin_settings_, last_settings_)};
    return true;
  }
  void clear_pin() { pinned_.reset(); }
  bool pinned() const { return pinned_.has_value(); }

  // The Design Insight figure of a system: its phase diagram, the column limits of the run at
  // these settings (when usable), and a sweep of one setting (key "" for none) from `from` to
  // `to` in `points` values (from > to: the setting's whole range). Gives {"figure", "phase",
  // "limits", "sweep", "problems"}.
  std::string insight(const std::string& settings_text, const std::string& sweep_key, double from,
                      double to, int points) {
    const std::string begun = insight_begin(settings_text, sweep_key, from, to, points);
    if (!sweep_) return begun;
    while (!insight_step()) {
    }
    return insight_result();
  }

  // The same made in slices, so that the page stays responsive and can stop a long sweep:
  // insight_begin solves the run at the settings and gives {"problems", "points"} (the sweep's
  // values); each insight_step solves one sweep point and says whether all are done;
  // insight_result gives the figure of the points solved so far.
  std::string insight_begin(const std::string& settings_text, const std::string& sweep_key,
                            double from, double to, int points) {
    sweep_.reset();
    insight_.reset();
    const json settings = json::parse(settings_text, nullptr, false);
    if (settings.is_discarded() || !settings.is_object())
      return json{{"problems", {"the settings are not a JSON object"}}}.dump();
    const CheckedCase checked = checked_case(settings);
    if (!checked.problems.empty()) return json{{"problems", checked.problems}}.dump();
    const SimulationSettings& s = checked.settings;
    const BinarySystem& sys = *find_system(s.system);
    const EquilibriumCurve& curve = equilibrium_curve(sys);

    insight_.emplace();
    InsightFigureData& data = insight_->data;
    insight_->settings = s;
    data.mvc = sys.mvc_symbol;
    data.phase = phase_for(sys);
    data.measured_azeotrope = sys.measured_azeotrope;
    json& out = insight_->out;
    out["problems"] = json::array();
    std::ostream quiet(nullptr);
    const RunReport run = solve_run(s, quiet);
    if (!run.failed) {
      const ColumnLimits limits = column_limits(run, curve);
      data.run = LimitsView{run_operating_lines(run), s.R, limits};
      json record = json::object();
      add_column_limits(record, limits);
      record["R_over_R_min"] = json_number(limits.R_over_R_min);
      record["below_minimum_reflux"] = limits.below_minimum_reflux;
      record["degenerate"] = limits.degenerate;
      out["limits"] = record;
      out["rows"] =
          insight_rows_json(insight_rows(sys.name, data.phase.azeotrope, &limits, s.stages));
    } else {
      data.run_hint = "No usable column at these settings";
      out["limits"] = nullptr;
      out["rows"] = insight_rows_json(insight_rows(sys.name, data.phase.azeotrope, nullptr, 0));
    }
    out["failure_reason"] = std::string(failure_reason(run.failure));
    json values = json::array();
    if (const std::optional<Setting> swept = setting_of_key(sweep_key); swept && points >= 2) {
      const Range r = setting_range(*input_ranges(s.mode, s.system), *swept);
      SweepView view;
      view.setting = *swept;
      // Within the setting's range; reversed or missing ends mean the whole range.
      const double lo = r.minimum.value, hi = r.maximum.value;
      const bool whole = !(from <= to) || !std::isfinite(from) || !std::isfinite(to);
      view.from = whole ? lo : std::clamp(from, lo, hi);
      view.to = whole ? hi : std::clamp(to, lo, hi);
      view.run_value = setting_value(s, *swept);
      sweep_ = sweep_values(*swept, view.from, view.to, std::min(points, kMaxSweepPoints));
      data.sweep = std::move(view);
      for (double v : *sweep_) values.push_back(v);
    }
    return json{{"problems", json::array()}, {"points", values}}.dump();
  }

  bool insight_step() {
    if (!insight_ || !sweep_ || !insight_->data.sweep) return true;
    SweepView& view = *insight_->data.sweep;
    const std::size_t next = view.points.size();
    if (next < sweep_->size()) {
      const BinarySystem& sys = *find_system(insight_->settings.system);
      view.points.push_back(
          sweep_point(insight_->settings, view.setting, (*sweep_)[next], equilibrium_curve(sys)));
    }
    return view.points.size() >= sweep_->size();
  }

  std::string insight_result() {
    if (!insight_) return json{{"problems", {"no insight begun"}}}.dump();
    json out = insight_->out;
    const InsightFigureData& data = insight_->data;
    if (data.sweep) {
      json sweep = json::array();
      for (const SweepPoint& p : data.sweep->points)
        sweep.push_back({{"value", p.value},
                         {"failed", p.failed},
                         {"closed", p.closed},
                         {"xD", json_number(p.xD)},
                         {"xB", json_number(p.xB)},
                         {"D", json_number(p.D)},
                         {"B", json_number(p.B)},
                         {"Qc", json_number(p.Qc)},
                         {"Qr", json_number(p.Qr)},
                         {"R_min", json_number(p.R_min)}});
      out["sweep"] = sweep;
      out["sweep_from"] = data.sweep->from;
      out["sweep_to"] = data.sweep->to;
      std::ostringstream csv;
      write_sweep_csv(csv, insight_->settings, data.sweep->setting, data.sweep->points);
      out["sweep_csv"] = csv.str();
    }
    const PhaseDiagram& d = data.phase;
    out["phase"] = {{"boiling_points", {d.boiling_points[0], d.boiling_points[1]}},
                    {"azeotrope", azeotrope_record(d.azeotrope)},
                    {"azeotrope_note", azeotrope_note(d.azeotrope, data.measured_azeotrope)}};
    out["figure"] = figure_json(build_insight_figure(data));
    return out.dump();
  }

  // Design to a target one forward run at a time: target_begin gives {"problems"} (the request
  // against these settings); each target_step makes one run and says whether the search is done;
  // target_result gives the batch tool's record of the run at the value found with its "target"
  // object, the runs made ("points"), the value the entry takes ("entry_value") and the value
  // found in words ("found_text", as the window writes it).
  std::string target_begin(const std::string& settings_text, const std::string& key, double value,
                           const std::string& vary) {
    target_.reset();
    const json settings = json::parse(settings_text, nullptr, false);
    if (settings.is_discarded() || !settings.is_object())
      return json{{"problems", {"the settings are not a JSON object"}}}.dump();
    const CheckedCase checked = checked_case(settings);
    if (!checked.problems.empty()) return json{{"problems", checked.problems}}.dump();
    TargetRequest request;
    const auto k = target_key_from(key);
    const auto v = target_vary_from(vary);
    if (!k || !v) return json{{"problems", {"Choose xD or xB and the setting to vary"}}}.dump();
    request.key = *k;
    request.vary = *v;
    request.value = value;
    if (const std::string problem = target_request_problem(checked.settings, request);
        !problem.empty())
      return json{{"problems", {problem}}}.dump();
    target_ = std::make_unique<TargetSearch>(checked.settings, request);
    return json{{"problems", json::array()}, {"scan", target_->scan_size()}}.dump();
  }

  bool target_step() {
    if (!target_ || target_->done()) return true;
    target_->step();
    return target_->done();
  }

  std::string target_result() {
    if (!target_) return json{{"problems", {"no search begun"}}}.dump();
    const TargetResult& r = target_->result();
    json out = json::object();
    out["problems"] = json::array();
    out["done"] = target_->done();
    out["target"] = target_record(r);
    json points = json::array();
    for (const TargetPoint& p : r.points)
      points.push_back({{"value", p.value},
                        {"usable", p.usable},
                        {"target", json_number(p.target)},
                        {"meets", p.meets}});
    out["points"] = points;
    if (r.found && r.run) {
      std::optional<ColumnLimits> limits;
      if (!r.run->failed) limits = column_limits(*r.run, equilibrium_curve(*r.run->sys));
      out["record"] = run_record(*r.run, 0, limits ? &*limits : nullptr);
      out["entry_value"] = entry_value_for(r.request.vary, *r.found, r.range);
      out["found_text"] = target_found_text(r.request.vary, *r.found);
    }
    return out.dump();
  }

 private:
  const PhaseDiagram& phase_for(const BinarySystem& sys) {
    auto& slot = phases_[&sys];
    if (!slot) slot = std::make_unique<PhaseDiagram>(phase_diagram(sys));
    return *slot;
  }

  std::map<const BinarySystem*, std::unique_ptr<PhaseDiagram>> phases_;
  std::optional<FigureData> last_figure_;
  SimulationSettings last_settings_, pin_settings_;
  std::optional<PinnedOverlay> pinned_;
  // The Design Insight figure being made: its settings, what is solved so far, the sweep's values.
  struct InsightJob {
    SimulationSettings settings;
    InsightFigureData data;
    json out;
  };
  std::optional<InsightJob> insight_;
  std::optional<std::vector<double>> sweep_;
  std::unique_ptr<TargetSearch> target_;
};

// The phase diagram of a system as the batch tool's --phase-diagram object.
std::string phase_diagram_json(const std::string& system, int points) {
  const BinarySystem* sys = find_system(system);
  if (!sys || points < 1 || points > 100000) return "null";
  return phase_diagram_record(*sys, phase_diagram(*sys, points)).dump();
}

// Ticks of an axis by the plotting layer's rule: [{"value", "label"}].
std::string axis_ticks_json(double lo, double hi, int max_intervals, bool whole_steps) {
  json out = json::array();
  for (const plot::Tick& t : plot::auto_ticks(lo, hi, max_intervals, whole_steps))
    out.push_back({{"value", t.value}, {"label", t.label}});
  return out.dump();
}

// A figure description (figure_json) laid out for drawing: figure_marks_json; "null" for a
// description it cannot read.
std::string figure_marks_text(const std::string& description, int panel) {
  try {
    return figure_marks_json(figure_from_json(json::parse(description)), panel).dump();
  } catch (const std::exception&) {
    return "null";
  }
}

// The ranges and defaults of every system and mode with the sliders' captions and steps.
std::string settings_table_text() {
  return settings_table_json().dump();
}

std::string modes_json() {
  return mode_table_json().dump();
}

// The number as the program shows reals, for tests of the shared texts.
std::string number_text_of(double v) {
  return number_text(v);
}

}  // namespace velmora::web

EMSCRIPTEN_BINDINGS(velmora) {
  using namespace velmora::web;
  emscripten::class_<Explorer>("Explorer")
      .constructor<>()
      .function("run", &Explorer::run)
      .function("pin", &Explorer::pin)
      .function("clearPin", &Explorer::clear_pin)
      .function("pinned", &Explorer::pinned)
      .function("insight", &Explorer::insight)
      .function("insightBegin", &Explorer::insight_begin)
      .function("insightStep", &Explorer::insight_step)
      .function("insightResult", &Explorer::insight_result)
      .function("targetBegin", &Explorer::target_begin)
      .function("targetStep", &Explorer::target_step)
      .function("targetResult", &Explorer::target_result);
  emscripten::function("phaseDiagram", &phase_diagram_json);
  emscripten::function("axisTicks", &axis_ticks_json);
  emscripten::function("figureMarks", &figure_marks_text);
  emscripten::function("settingsTable", &settings_table_text);
  emscripten::function("modes", &modes_json);
  emscripten::function("numberText", &number_text_of);
}
