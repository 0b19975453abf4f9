// Entry point of velmora-batch.
#include <iostream>
#include <string>
#include <vector>

#include "cli/batch.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return velmora::batch::run_batch(args, std::cin, std::cout, std::cerr);
}
