// The batch tool's design numbers: the equilibrium curves behind each run's column limits, and
// the phase diagram of a system written as one JSON object (--phase-diagram).
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cases_csv.hpp"
#include "column/column_limits.hpp"

namespace velmora::batch {

// The equilibrium curves that column limits need, one per system the rows name, built before
// the runs and only read after, so that worker threads may share them.
class SystemCurves {
 public:
  explicit SystemCurves(const std::vector<CaseRow>& rows);
  // The curve of a system the rows name, or null.
  const EquilibriumCurve* find(const BinarySystem* sys) const;

 private:
  std::map<const BinarySystem*, std::unique_ptr<EquilibriumCurve>> curves_;
};

// True when the arguments ask for a phase diagram rather than runs.
bool asks_for_phase_diagram(const std::vector<std::string>& args);

// velmora-batch --phase-diagram SYSTEM [--points N] --json FILE; returns the exit status.
int run_phase_diagram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace velmora::batch
