// Range warnings: a run may use a correlation beyond its fitted range; it says so rather than
// hide it (the numbers may still be reasonable, but they are extrapolated).
#include "thermo/validity.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace velmora {

namespace {
constexpr double kReferenceC = 25;  // the enthalpies' reference state

std::string fixed1(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}
}  // namespace

std::vector<std::string> range_warnings(const BinarySystem& sys, double low_C, double high_C) {
  std::vector<std::string> out;
  if (!std::isfinite(low_C) || !std::isfinite(high_C)) return out;
  for (const ComponentData* c : {&sys.more_volatile, &sys.less_volatile}) {
    for (int i = 0; i < kRequiredProperties; ++i) {
      const auto p = static_cast<Property>(i);
      const Correlation& k = (*c)[p];
      if (!k.has_range()) continue;
      double lo = low_C, hi = high_C;
      if (p == Property::liquid_heat_capacity) {
        lo = std::min(lo, kReferenceC);
        hi = std::max(hi, kReferenceC);
      }
      const double lo_K = lo + kKelvinOffset, hi_K = hi + kKelvinOffset;
      std::string where;
      if (lo_K < k.T_min_K)
        where = "down to " + fixed1(lo) + " \u00b0C, " + fixed1(k.T_min_K - lo_K) + " K below";
      if (hi_K > k.T_max_K)
        where += (where.empty() ? "up to " : " and up to ") + fixed1(hi) + " \u00b0C, " +
                 fixed1(hi_K - k.T_max_K) + " K above";
      if (where.empty()) continue;
      std::string property(property_words(p));
      property[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(property[0])));
      out.push_back(property + " of " + c->name + " is used " + where + " its range (" +
                    fixed1(k.T_min_K - kKelvinOffset) + " to " + fixed1(k.T_max_K - kKelvinOffset) +
                    " \u00b0C)");
    }
  }
  return out;
}

}  // namespace velmora
