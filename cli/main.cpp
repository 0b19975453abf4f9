// Entry point of velmora-batch.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/batch.hpp"
#include "column/case_check.hpp"
#include "thermo/numerics.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  velmora::quiet_integration_errors();
  velmora::batch::stop_on_signals();
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    return static_cast<int>(velmora::batch::run_batch(args, std::cin, std::cout, std::cerr));
  } catch (const std::bad_alloc&) {
    // Memory refused where no step could turn it into a status: a message, not an abort.
    std::cerr << "velmora-batch: out of memory (the limit on address space, ulimit -v, or the "
                 "machine's memory); the runs written before it are kept\n";
  } catch (const std::exception& e) {
    std::cerr << "velmora-batch: " << velmora::echo_text(e.what(), 4096) << "\n";
  }
  return static_cast<int>(velmora::batch::ExitCode::incomplete);
}
