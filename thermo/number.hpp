// A number that remembers whether it was written as an integer ("15") or a real ("0.1"), as
// the input ranges and defaults of the binary systems are.
#pragma once

namespace velmora {

struct Number {
  double value = 0.0;
  bool is_integer = false;

  static constexpr Number integer(long long n) { return {static_cast<double>(n), true}; }
  static constexpr Number real(double v) { return {v, false}; }
};

}  // namespace velmora
