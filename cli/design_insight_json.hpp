// The batch tool's design numbers: the phase diagram of a system written as one JSON object
// (--phase-diagram).
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/batch.hpp"
#include "cli/cases_csv.hpp"
#include "column/column_limits.hpp"

namespace velmora::batch {

// True when the arguments ask for a phase diagram rather than runs.
bool asks_for_phase_diagram(const std::vector<std::string>& args);

// velmora-batch --phase-diagram SYSTEM [--points N] --json FILE.
ExitCode run_phase_diagram(const std::vector<std::string>& args, std::ostream& out,
                           std::ostream& err);

}  // namespace velmora::batch
