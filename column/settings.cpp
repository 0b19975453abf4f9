// Lab and Design input ranges and the per-system default values.
#include "column/settings.hpp"

#include "thermo/systems.hpp"

namespace velmora {

namespace {
Range ints(long long lo, long long hi) {
  return {Number::integer(lo), Number::integer(hi)};
}
Range reals(double lo, double hi) {
  return {Number::real(lo), Number::real(hi)};
}
Range mixed(double lo, long long hi) {
  return {Number::real(lo), Number::integer(hi)};
}
}  // namespace

std::optional<InputRanges> input_ranges(std::string_view mode, std::string_view system) {
  if (system != kEthanolWater && system != kMethanolIsopropanol) return std::nullopt;
  const Range efficiency = ints(50, 60);  // never changed by mode or system
  if (mode == kDesignMode)
    return InputRanges{ints(5, 50),    mixed(0.5, 5), ints(10, 1000), reals(0.1, 0.8),
                       ints(40, 1000), ints(10, 70),  efficiency};
  if (mode != kLabMode) return std::nullopt;
  if (system == kEthanolWater)
    return InputRanges{ints(5, 10),   reals(0.5, 3.5), ints(10, 60), reals(0.1, 0.6),
                       ints(15, 100), ints(20, 49),    efficiency};
  return InputRanges{ints(5, 10),  mixed(0.7, 4), ints(13, 36), reals(0.2, 0.7),
                     ints(28, 83), ints(10, 50),  efficiency};
}

std::optional<SystemDefaults> system_defaults(std::string_view system) {
  if (system == kEthanolWater)
    return SystemDefaults{Number::real(2.87), Number::real(21.1), Number::real(0.15)};
  if (system == kMethanolIsopropanol)
    return SystemDefaults{Number::real(1.5), Number::integer(23), Number::real(0.44)};
  return std::nullopt;
}

}  // namespace velmora
