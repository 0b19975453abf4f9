// The Target panel of the Design Insight page: Return finds in slices from the event loop, Stop
// stops, the outcome matches the search without the window, and "Use on Simulation Page" types
// the value found and says whether the typed value still meets the target.
#include "ui/target_panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app_env.hpp"
#include "ui/design_insight_page.hpp"

namespace velmora {
namespace {

using test::settle;
using test::tk;

class TargetPanelTest : public test::AppTest {
 protected:
  SimulationPage& sim() { return app().simulation_page(); }
  TargetPanel& panel() { return app().design_insight_page().target_panel(); }
  void show() {
    app().show_frame(PageKind::DesignInsight);
    settle();
  }
  void ask(const std::string& key, const std::string& value, const std::string& vary) {
    tk().call({panel().key_select(), "set", key});
    tk().call({panel().vary_select(), "set", vary});
    tk().call({panel().value_entry(), "delete", 0, "end"});
    tk().call({panel().value_entry(), "insert", 0, value});
  }
  // Return in the value entry, as a user finds.
  void press_return() {
    tk().call({"focus", "-force", panel().value_entry()});
    tk().call({"event", "generate", panel().value_entry(), "<Return>"});
  }
  void wait_for_search() {
    for (int i = 0; i < 20000 && panel().searching(); ++i) Tcl_DoOneEvent(TCL_ALL_EVENTS);
    settle();
  }
};

TEST_F(TargetPanelTest, FindsInSlicesAndTypesTheValueFound) {
  show();
  ask("xD", "0.7", "R");
  press_return();
  ASSERT_TRUE(panel().searching()) << "the search runs from the event loop";
  EXPECT_EQ(tk().call({panel().find_button(), "cget", "-text"}), "Stop");
  wait_for_search();
  ASSERT_FALSE(panel().searching());
  ASSERT_TRUE(panel().result() && panel().result()->found);

  const TargetResult alone =
      design_to_target(sim().read_settings(), {TargetKey::xD, 0.7, Setting::R});
  EXPECT_EQ(*panel().result()->found, *alone.found);
  EXPECT_EQ(panel().result()->evaluations, alone.evaluations);
  EXPECT_EQ(panel().outcome().rfind("R = " + fixed_text(*alone.found, 6) + ": xD = 0.7000", 0), 0u)
      << panel().outcome();
  EXPECT_NE(panel().outcome().find("closure: solve"), std::string::npos);
  // The curve's marks are said in words beside it, the value found among them.
  EXPECT_EQ(panel().curve_key().rfind("Blue dots: runs that close.", 0), 0u);
  EXPECT_NE(panel().curve_key().find("Red dot: the value found."), std::string::npos);

  tk().call({panel().use_button(), "invoke"});
  settle();
  // Typed in the entry's three decimals, rounded up so that the typed value still meets it.
  const double typed = std::ceil(*alone.found * 1000) / 1000;
  EXPECT_EQ(read_real(sim().reflux_ratio_input().entry_text()), typed);
  std::ostringstream quiet;
  const RunReport run = solve_run(sim().read_settings(), quiet);
  EXPECT_GE(run.state.xD, 0.7);
  EXPECT_NE(panel().status().find("meets the target (xD = " + fixed_text(run.state.xD, 4)),
            std::string::npos)
      << panel().status();
}

TEST_F(TargetPanelTest, StopsAndSaysWhenNothingMeetsTheTarget) {
  show();
  ask("xD", "0.95", "R");
  tk().call({panel().find_button(), "invoke"});
  ASSERT_TRUE(panel().searching());
  tk().call({panel().find_button(), "invoke"});
  EXPECT_FALSE(panel().searching());
  EXPECT_EQ(tk().call({panel().find_button(), "cget", "-text"}), "Find");
  EXPECT_EQ(panel().status().rfind("Search stopped after", 0), 0u) << panel().status();
  EXPECT_FALSE(panel().result());

  tk().call({panel().find_button(), "invoke"});
  wait_for_search();
  EXPECT_NE(panel().outcome().find("No value meets it: xD reaches at most"), std::string::npos);
  EXPECT_NE(panel().outcome().find("the azeotrope at x = "), std::string::npos);
  EXPECT_TRUE(test::in_state(panel().use_button(), "disabled"));
  // Runs that fail or do not close are grey crosses on the curve, and said to be.
  const auto& points = panel().result()->points;
  const bool crosses =
      std::any_of(points.begin(), points.end(), [](const TargetPoint& p) { return !p.usable; });
  EXPECT_EQ(panel().curve_key().find("Grey crosses: runs that fail or do not close.") !=
                std::string::npos,
            crosses);
  EXPECT_EQ(panel().curve_key().find("Red dot"), std::string::npos);
}

TEST_F(TargetPanelTest, ARefusedValueIsNamedAndClearsTheLastOutcome) {
  show();
  ask("xD", "0.7", "R");
  press_return();
  wait_for_search();
  ASSERT_NE(panel().outcome(), "");
  ASSERT_FALSE(test::in_state(panel().use_button(), "disabled"));
  const struct {
    std::string typed, said;
  } cases[] = {{"abc", "'abc' is not a number"},
               {"-5", "-5 is outside 0\u20131"},
               {"1e999", "1e999 is outside 0\u20131"},
               {"1.5", "1.5 is outside 0\u20131"},
               {"", "the entry is empty"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"");
    ask("xD", c.typed, "R");
    press_return();
    EXPECT_FALSE(panel().searching());
    EXPECT_EQ(panel().status(), "Target value: " + c.said +
                                    " \u2014 no search was run. Value must be a mole fraction "
                                    "between 0 and 1.");
    EXPECT_EQ(panel().outcome(), "");
    EXPECT_EQ(panel().curve_key(), "");
    EXPECT_FALSE(panel().result());
    EXPECT_TRUE(test::in_state(panel().use_button(), "disabled"));
  }
}

TEST_F(TargetPanelTest, ASimulationPageValueReplacedOnLeavingItsEntryIsSaid) {
  // Typed on the simulation page, then Tab; the search holds the value put in its place and
  // says so while it runs and when it ends.
  NumberInput& in = sim().feed_flow_input();
  app().show_frame(PageKind::Simulation);
  settle();
  test::focus_on(in.entry());
  test::erase_all(in.entry());
  test::type_text(in.entry(), "abc");
  test::press(in.entry(), "Tab");
  settle();
  show();
  ask("xD", "0.7", "R");
  press_return();
  const std::string line = "Feed Rate: 'abc' is not a number \u2014 the run used ";
  EXPECT_NE(panel().status().find(line), std::string::npos) << panel().status();
  wait_for_search();
  EXPECT_NE(panel().status().find(line), std::string::npos) << panel().status();
}

}  // namespace
}  // namespace velmora
