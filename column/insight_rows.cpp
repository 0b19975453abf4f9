// Texts and precisions of Design Insight's table.
#include "column/insight_rows.hpp"

#include <cmath>

#include "column/explore_text.hpp"
#include "column/insight_figure.hpp"
#include "column/number_text.hpp"

namespace velmora {

// The System and Azeotrope rows always come first, followed by the eight limit rows, which makes
// ten rows.
std::vector<InsightRow> insight_rows(std::string_view system,
                                     const std::optional<Azeotrope>& azeotrope,
                                     const ColumnLimits* limits, int stages) {
  std::vector<InsightRow> rows{{"System", std::string(system)},
                               {"Azeotrope", azeotrope ? azeotrope_text(*azeotrope) : "none"}};
  const char* kLimitRows[] = {"R_min",
                              "Pinch",
                              "R",
                              "R/R_min",
                              "N_min",
                              "Ideal stages at R",
                              "Number of stages",
                              "Overall efficiency"};
  if (!limits) {
    for (const char* name : kLimitRows) rows.push_back({name, kNoInsightValue});
    return rows;
  }
  const ColumnLimits& l = *limits;
  const MinimumReflux& m = l.reflux;
  // For degenerate limits a counted row shows the dash even when a count is present. Otherwise it
  // shows the count, or the given word when there is none.
  const auto counted = [&l](const std::optional<int>& n, const char* without) {
    return l.degenerate ? std::string(kNoInsightValue) : n ? std::to_string(*n) : without;
  };
  // The values are in the same order as kLimitRows and are paired with them by index, so adding a
  // row means adding it to both arrays. The overall efficiency shows as a percent: 0.654 gives
  // "65.4 %".
  const std::string values[] = {
      std::isfinite(m.R_min) ? fixed_text(m.R_min, 4) : "none",
      m.kind == PinchKind::none
          ? std::string("none")
          : std::string(pinch_kind_name(m.kind)) + ", x = " + fixed_text(m.pinch_x, 4),
      number_text(l.R),
      ratio_text(l.R_over_R_min, 3),
      counted(l.N_min, "none"),
      counted(l.ideal_stages, "not reached"),
      std::to_string(stages),
      std::isfinite(l.overall_efficiency) ? fixed_text(100 * l.overall_efficiency, 1) + " %"
                                          : kNoInsightValue,
  };
  for (std::size_t i = 0; i < std::size(kLimitRows); ++i)
    rows.push_back({kLimitRows[i], values[i]});
  return rows;
}

}  // namespace velmora
