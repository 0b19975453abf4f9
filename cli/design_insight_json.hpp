// The batch tool's design numbers: column limits added to a run's JSON object, and the
// phase diagram of a system written as one JSON object (--phase-diagram).
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "column/column_limits.hpp"

namespace velmora::batch {

// Adds R_min, pinch_x, pinch_kind, N_min, ideal_stages and overall_efficiency (null where there
// is none) to the JSON object of a usable run. Keeps each system's equilibrium curve.
class ColumnLimitsJson {
 public:
  void add(nlohmann::json& run_object, const RunReport& run);

 private:
  std::map<const BinarySystem*, std::unique_ptr<EquilibriumCurve>> curves_;
};

// True when the arguments ask for a phase diagram rather than runs.
bool asks_for_phase_diagram(const std::vector<std::string>& args);

// velmora-batch --phase-diagram SYSTEM [--points N] --json FILE; returns the exit status.
int run_phase_diagram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velmora::batch
