// velmora-batch: consecutive runs of one session from a CSV file of settings.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velmora::batch {

// Runs the tool with the given arguments (without the program name); returns the exit status.
int run_batch(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err);

// SIGINT and SIGTERM no longer end the process at once: the batch finishes the run in hand,
// writes the workbook and returns. Call once from main.
void stop_on_signals();

}  // namespace velmora::batch
