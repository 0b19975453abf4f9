// One simulation run without the window: solve the column, judge the solution, derive the
// design results and build the result tables. The page and the batch tool drive it.
#pragma once

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "column/figure.hpp"
#include "column/settings.hpp"
#include "column/stage_model.hpp"
#include "column/tables.hpp"
#include "thermo/systems.hpp"

namespace velmora {

// The ideal staircase gives up after this many steps: where the operating lines touch or
// cross the equilibrium curve above xB it would never reach xB.
inline constexpr int kMaxIdealSteps = 1000;

// McCabe-Thiele steps without efficiency from xD down to xB; at most kMaxIdealSteps.
struct IdealStaircase {
  std::vector<double> xpe, ype;
  bool complete = true;  // the last x is at or below xB
  int steps = 0;
};
IdealStaircase ideal_staircase(const BinarySystem& sys, double R, double xD,
                               const std::array<double, 2>& xint, double xB);

struct RunReport {
  SimulationSettings settings;  // as read
  const BinarySystem* sys = nullptr;
  double xB_check = 0;
  bool failed = true;                         // unusable solution: nothing below is meaningful
  FailureCause failure = FailureCause::none;  // why, when failed
  bool closed = false;                        // xB_check at most kClosedCheck
  Closure closure = Closure::open;            // how the column closed, or why it does not
  std::optional<ClosureJump> jump;            // where it does not for want of an exact solution
  // For a jump: a nearby setting checked to give a closing column, in words ("one stage
  // more (8 stages)", "R = 2.23"); empty when none of those tried closes.
  std::string closing_change;
  // The nearby settings tried for it, and those that lie outside the mode's range (not tried).
  std::vector<std::string> changes_tried, changes_outside_range;
  int search_evaluations = 0;  // column evaluations of the fallback search, 0 without one
  // Plain sentences for the user about a usable run whose numbers are doubtful: a column
  // that does not close, compositions outside 0..1. Empty for a clean or a failed run.
  std::vector<std::string> warnings;

  double xB = 0;
  ColumnState state;
  FeedCondition feed;
  std::vector<double> xT, yT, TT;  // stage profile, top to bottom
  std::vector<double> xpe, ype;    // ideal staircase
  bool ideal_complete = true;      // false when the ideal stepping stopped above xB
  int ideal_steps = 0;
  double Qc = 0, Qr = 0;  // condenser and reboiler duties, kW
  double NRatio = 0;
  int feed_stage = 0;    // optimum feed stage from the top ("FTray")
  double runtime_s = 0;  // seconds, from reading the settings to the derived results and advice
};

using RunClock = std::chrono::steady_clock;

// Solves the column for settings already brought into range and derives the results.
// Writes the stage efficiencies, "xB_check: ..." and, for a usable run, "Time: ...s" and one
// "Warning: ..." line per warning to `out`; for a failed run one "Warning: ..." line with its
// failure_reason. A first solve that does not close is followed by
// the fallback search: its evaluations' efficiencies, then "xB_check: ..." of the chosen xB.
// `start` is when the run's timer started (the settings are read after it).
// The settings' system must be a known one.
RunReport solve_run(const SimulationSettings& settings, std::ostream& out,
                    RunClock::time_point start = RunClock::now());
// The same run without the trial runs of a jump's advice (closing_change stays empty): for a
// search that only asks whether a run closes.
RunReport solve_run_without_advice(const SimulationSettings& settings, std::ostream& out);

// The usability test's cause in plain words for the user, with the setting to move.
std::string_view failure_reason(FailureCause cause);

// The warnings of a usable run: whether its column closes, and every stage or product
// composition outside 0..1. Reads only what the run has solved.
std::vector<std::string> run_warnings(const RunReport& run);

// What the figure of a usable run shows, with its 101-point equilibrium curve.
FigureData figure_data(const RunReport& run);

// The six tables of a usable run; run_number is run_counter + 1.
RunResults build_tables(const RunReport& run, int run_number);

// "Column Settings" then "Run Info" as plain-text tables.
void print_tables(const RunResults& results, std::ostream& out);

}  // namespace velmora
