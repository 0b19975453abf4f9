// Design Insight's table: the rows the window and the browser page both show, and what each
// says where the run gives no value.
#include "column/insight_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace velmora {
namespace {

// Maps each row's name to its shown text, so the tests look rows up by name rather than by
// position; a repeated name would keep only the last row's value.
std::map<std::string, std::string> by_name(const std::vector<InsightRow>& rows) {
  std::map<std::string, std::string> out;
  for (const InsightRow& r : rows) out[r.name] = r.value;
  return out;
}

// Limits that fill every row; R/R_min is 2.87 / 1.23456 ≈ 2.3247, which the table rounds to
// "2.325", while R_min itself shows as "1.2346".
ColumnLimits usable_limits() {
  ColumnLimits l;
  l.reflux = {1.23456, 0.7, PinchKind::feed};
  l.R = 2.87;
  l.R_over_R_min = 2.87 / 1.23456;
  l.N_min = 4;
  l.ideal_stages = 6;
  l.overall_efficiency = 0.545;
  return l;
}

TEST(InsightRows, ValuesOfAUsableRun) {
  // Even with no limits (nullptr) the table keeps all ten rows, from System to Overall efficiency.
  const auto rows = insight_rows("Ethanol-Water System", Azeotrope{0.9123, 78.174}, nullptr, 0);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows.front().name, "System");
  EXPECT_EQ(rows.back().name, "Overall efficiency");

  const ColumnLimits l = usable_limits();
  // The number of stages comes from the last argument, not from the limits, so 7 shows although
  // the ideal staircase needs 6.
  const auto v = by_name(insight_rows("Ethanol-Water System", Azeotrope{0.9123, 78.174}, &l, 7));
  EXPECT_EQ(v.at("System"), "Ethanol-Water System");
  EXPECT_EQ(v.at("Azeotrope"), "x = 0.912, 78.17 \u00b0C");
  EXPECT_EQ(v.at("R_min"), "1.2346");
  EXPECT_EQ(v.at("Pinch"), "feed, x = 0.7000");
  EXPECT_EQ(v.at("R"), "2.87");
  EXPECT_EQ(v.at("R/R_min"), "2.325");
  EXPECT_EQ(v.at("N_min"), "4");
  EXPECT_EQ(v.at("Ideal stages at R"), "6");
  EXPECT_EQ(v.at("Number of stages"), "7");
  EXPECT_EQ(v.at("Overall efficiency"), "54.5 %");
}

// Each case changes one field of otherwise usable limits and checks only the row that field feeds.
TEST(InsightRows, WhatEachRowSaysWithoutAValue) {
  struct Case {
    const char* what;
    void (*change)(ColumnLimits&);
    const char* row;
    const char* text;
  };
  const Case cases[] = {
      {"no pinch", [](ColumnLimits& l) { l.reflux.kind = PinchKind::none; }, "Pinch", "none"},
      {"no R_min", [](ColumnLimits& l) { l.reflux.R_min = NAN; }, "R_min", "none"},
      {"R_min of 0",
       [](ColumnLimits& l) { l.R_over_R_min = std::numeric_limits<double>::infinity(); }, "R/R_min",
       "\u221e"},
      {"no ratio", [](ColumnLimits& l) { l.R_over_R_min = NAN; }, "R/R_min", kNoInsightValue},
      {"ideal staircase short", [](ColumnLimits& l) { l.ideal_stages.reset(); },
       "Ideal stages at R", "not reached"},
      {"degenerate column", [](ColumnLimits& l) { l.degenerate = true; }, "N_min", kNoInsightValue},
      {"no efficiency", [](ColumnLimits& l) { l.overall_efficiency = NAN; }, "Overall efficiency",
       kNoInsightValue},
  };
  for (const Case& c : cases) {
    // Fresh limits for each case, so one case's change never leaks into the next.
    ColumnLimits l = usable_limits();
    c.change(l);
    EXPECT_EQ(by_name(insight_rows("S", std::nullopt, &l, 7)).at(c.row), c.text) << c.what;
  }
  // Without a usable run every row after the azeotrope is empty.
  const auto none = insight_rows("S", std::nullopt, nullptr, 0);
  // With no azeotrope, row 1 says "none" rather than the empty-value text the later rows show.
  EXPECT_EQ(none[1].value, "none");
  for (std::size_t i = 2; i < none.size(); ++i)
    EXPECT_EQ(none[i].value, kNoInsightValue) << none[i].name;
}

}  // namespace
}  // namespace velmora
