// The scaling table at start-up, with the monitor widths handed in.
#include "ui/scaling.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace velmora {
namespace {

// The rows, as the cases trace them: a widest width of 1920 or more keeps 1.35; 1600 to 1919
// multiplies it by 0.8333333333333334, 1366 to 1599 by 0.8, and 1280 to 1365 by 0.7. Only the
// largest width in the list picks the row, so {1280, 2560} takes the 1920 row.
TEST(Scaling, WidestMonitorPicksTheRowOfTheTable) {
  struct Case {
    std::vector<int> widths;
    double expected;
  };
  const Case cases[] = {
      {{1920}, 1.35},
      {{2560}, 1.35},
      {{3840}, 1.35},
      {{1919}, 1.35 * 0.8333333333333334},
      {{1600}, 1.35 * 0.8333333333333334},
      {{1599}, 1.35 * 0.8},
      {{1366}, 1.35 * 0.8},
      {{1365}, 1.35 * 0.7},
      {{1280}, 1.35 * 0.7},
      {{1280, 2560}, 1.35},  // the widest monitor counts
      {{1600, 1366, 1280}, 1.35 * 0.8333333333333334},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.widths));
    std::ostringstream out;
    // Exact equality holds because each expected value is the same double product; every width of
    // 1280 or more writes nothing to the stream.
    EXPECT_EQ(scaling_factor_for(c.widths, out), c.expected);  // same double arithmetic
    EXPECT_EQ(out.str(), "");
  }
}

// Below 1280, or with no widths at all, the 0.7 row still applies and the stream explains why.
TEST(Scaling, NarrowOrMissingMonitorsTakeThe1280RowWithANote) {
  std::ostringstream narrow;
  EXPECT_EQ(scaling_factor_for(std::vector<int>{1024, 800}, narrow), 1.35 * 0.7);
  EXPECT_NE(narrow.str().find("1024"), std::string::npos);
  EXPECT_NE(narrow.str().find("1280"), std::string::npos);

  std::ostringstream none;
  EXPECT_EQ(scaling_factor_for({}, none), 1.35 * 0.7);
  EXPECT_NE(none.str().find("No monitor"), std::string::npos);
}

}  // namespace
}  // namespace velmora
