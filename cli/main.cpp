// Entry point of velmora-batch.
#include <iostream>
#include <string>
#include <vector>

#include "cli/batch.hpp"
#include "thermo/numerics.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  velmora::quiet_integration_errors();
  velmora::batch::stop_on_signals();
  std::vector<std::string> args(argv + 1, argv + argc);
  return static_cast<int>(velmora::batch::run_batch(args, std::cin, std::cout, std::cerr));
}
