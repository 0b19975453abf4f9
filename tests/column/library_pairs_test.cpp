// Pairs of the component library through the model: pure boiling points from the vapour-
// pressure correlations, azeotropes where the data have one, and runs in both modes that pass
// or fail with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "column/phase_diagram.hpp"
#include "column/run.hpp"
#include "column/settings.hpp"
#include "thermo/properties.hpp"

namespace velmora {
namespace {

struct Pair {
  std::string_view name;
  std::string_view light;  // component 1
  enum { none, minimum, maximum } azeotrope;
  double az_x = 0, az_T = 0;  // where the data put it (1 atm), loosely
};

const Pair kPairs[] = {
    {"acetone/water", "Acetone", Pair::none},
    {"methanol/water", "Methanol", Pair::none},
    {"benzene + toluene", "Benzene", Pair::none},
    {"Water/Isopropanol", "Isopropanol", Pair::minimum, 0.68, 80.3},
    {"Acetone/Chloroform", "Acetone", Pair::maximum, 0.35, 64.5},
    {"Ethanol/Benzene", "Ethanol", Pair::minimum, 0.45, 67.9},
};

TEST(LibraryPairs, BoilingPointsAndAzeotropesFromTheData) {
  for (const Pair& p : kPairs) {
    SCOPED_TRACE(p.name);
    const BinarySystem* sys = find_system(p.name);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->origin, SystemOrigin::library);
    EXPECT_EQ(sys->more_volatile.name, p.light);
    const PhaseDiagram d = phase_diagram(*sys, 100);
    const double Tb1 = normal_boiling_point(sys->more_volatile);
    const double Tb2 = normal_boiling_point(sys->less_volatile);
    EXPECT_NEAR(d.boiling_points[0], Tb1, 1e-6);
    EXPECT_NEAR(d.boiling_points[1], Tb2, 1e-6);
    EXPECT_NEAR(PureComponentProperties(*sys, Tb1).vapour_pressure_mmHg().first, 760, 1e-6);
    EXPECT_LT(Tb1, Tb2);
    for (std::size_t i = 0; i < d.x.size(); ++i) {
      EXPECT_TRUE(std::isfinite(d.T_bubble[i]) && std::isfinite(d.T_dew[i])) << d.x[i];
      EXPECT_GE(d.T_dew[i], d.T_bubble[i] - 1e-6) << d.x[i];
    }
    ASSERT_EQ(d.azeotrope.has_value(), p.azeotrope != Pair::none);
    if (!d.azeotrope) continue;
    EXPECT_NEAR(d.azeotrope->x, p.az_x, 0.08);
    EXPECT_NEAR(d.azeotrope->T_C, p.az_T, 1.5);
    if (p.azeotrope == Pair::minimum) {
      EXPECT_LT(d.azeotrope->T_C, Tb1);
    } else {
      EXPECT_GT(d.azeotrope->T_C, Tb2);
    }
  }
}

// The pair's defaults in each mode: a usable run, or a failure the user is told the reason of.
TEST(LibraryPairs, DefaultRunsPassOrFailWithTheirReason) {
  int passed = 0;
  for (const Pair& p : kPairs) {
    const BinarySystem& sys = *find_system(p.name);
    for (const std::string_view mode : {kLabMode, kDesignMode}) {
      SCOPED_TRACE(sys.name + ", " + std::string(mode));
      const SimulationSettings s = default_settings(sys, mode);
      EXPECT_LT(s.TF_C, phase_diagram(sys, 100).T_bubble[static_cast<std::size_t>(
                            std::lround(s.zF * 100))]);  // the feed is below its bubble point
      std::ostringstream out;
      const RunReport r = solve_run(s, out);
      if (r.failed) {
        EXPECT_FALSE(failure_reason(r.failure).empty());
      } else {
        ++passed;
        EXPECT_GT(r.state.xD, s.zF);
        EXPECT_LT(r.xB, s.zF);
      }
    }
  }
  EXPECT_GE(passed, 6);  // most library defaults give a working column
}

}  // namespace
}  // namespace velmora
