// The Design Insight figure: phase diagram, the last run's column limits on the x-y diagram,
// and a one-setting sweep, as three panels in the result figure's look.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "column/column_limits.hpp"
#include "column/phase_diagram.hpp"
#include "column/sweep.hpp"
#include "platform/plot.hpp"

namespace velmora {

// What the middle panel shows of a run.
struct LimitsView {
  OperatingLines lines;  // xD, xB, zF, q of the run
  double R = 0;
  ColumnLimits limits;
};

struct SweepView {
  Setting setting = Setting::R;
  double from = 0, to = 1;
  std::vector<SweepPoint> points;   // those solved so far
  std::optional<double> run_value;  // the last run's value of the swept setting, marked
};

struct InsightFigureData {
  std::string mvc;  // "EtOH" or "MeOH"
  PhaseDiagram phase;
  std::optional<MeasuredAzeotrope> measured_azeotrope;  // shown beside the model's
  std::optional<LimitsView> run;                        // none before the first run of this system
  std::string run_hint;                                 // shown in the middle panel without a run
  std::optional<SweepView> sweep;                       // none before the first sweep
};

// A 12 x 4.5 inch figure of three panels; it is rendered at any size the page has.
plot::Figure build_insight_figure(const InsightFigureData& data);

// "x = 0.912, 78.17 °C"
std::string azeotrope_text(const Azeotrope& a);
// The phase diagram's note: the model's azeotrope and, where known, the measured one
// ("azeotrope, model: x = 0.912, 78.17 °C", then "measured: x ≈ 0.894, 78.15 °C", at 1 atm).
std::string azeotrope_note(const std::optional<Azeotrope>& model,
                           const std::optional<MeasuredAzeotrope>& measured);

}  // namespace velmora
