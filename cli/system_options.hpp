// The batch tool's system options: --systems FILE adds a user's system file before anything
// else reads the arguments, --list-systems prints the systems it knows.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/batch.hpp"

namespace velmora::batch {

// Loads every "--systems FILE" and removes the pair from args; prints the list for
// "--list-systems". Returns the exit status when the tool should stop at once (a file refused,
// the list printed), nothing when the other arguments go on to be read.
std::optional<ExitCode> take_system_options(std::vector<std::string>& args, std::ostream& out,
                                            std::ostream& err);

// The systems as "name<TAB>CAS 1<TAB>CAS 2<TAB>azeotrope" lines under a header row; the
// azeotrope is the model's at 760 mmHg ("x=0.912 T=78.17 C", "minimum-boiling") or "none".
void print_systems(std::ostream& out);

}  // namespace velmora::batch
