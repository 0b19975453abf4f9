// The table beside Design Insight's figure: the system, its azeotrope and the column limits of
// the run shown, as the window and the browser page both show them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "column/column_limits.hpp"
#include "column/phase_diagram.hpp"

namespace velmora {

// What a row shows where the run gives no value.
inline constexpr const char* kNoInsightValue = "\u2013";

struct InsightRow {
  std::string name;   // "R_min"
  std::string value;  // "1.2345", "none", "–"
};

// The ten rows, top to bottom. Without limits (no usable run of this system) every row after
// the azeotrope shows kNoInsightValue; `stages` is the shown run's number of stages.
std::vector<InsightRow> insight_rows(std::string_view system,
                                     const std::optional<Azeotrope>& azeotrope,
                                     const ColumnLimits* limits, int stages);

}  // namespace velmora
