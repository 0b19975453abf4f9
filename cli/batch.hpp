// velmora-batch: consecutive runs of one session from a CSV file of settings.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velmora::batch {

// The tool's exit status, as --help tells it.
enum class ExitCode : int {
  ok = 0,          // every row ran; also --help, --version and a phase diagram written
  incomplete = 1,  // a picture, a workbook or the JSON could not be saved, or fewer --jobs
                   // threads than asked could be started
  refused = 2,     // an argument, the cases file, a row or the results folder was refused
  stopped = 3,     // a signal stopped the runs early
};

// Runs the tool with the given arguments (without the program name).
ExitCode run_batch(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);

// SIGINT and SIGTERM no longer end the process at once: the batch finishes the run in hand,
// writes the workbook and returns. Call once from main.
void stop_on_signals();

}  // namespace velmora::batch
