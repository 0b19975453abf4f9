// The record of one run as a JSON object: the line the batch tool writes per run and the
// dictionary the Python module returns, made in this one place.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "column/column_limits.hpp"
#include "column/run.hpp"

namespace velmora {

// A JSON number, or null for NaN and infinities.
nlohmann::json json_number(double v);
nlohmann::json json_numbers(const std::vector<double>& v);

// The settings, the usability test and, for a usable run, its streams, duties, profiles and
// staircases. run_number is the run's number in its session (null for a failed run). With
// `limits` (of a usable run) the column-limit keys are added.
nlohmann::json run_record(const RunReport& run, int run_number,
                          const ColumnLimits* limits = nullptr);

// Adds R_min, pinch_x, pinch_kind, N_min, ideal_stages and overall_efficiency (null where there
// is none) to the record of a usable run.
void add_column_limits(nlohmann::json& record, const ColumnLimits& limits);

}  // namespace velmora
