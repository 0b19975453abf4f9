// Stage-to-stage McCabe-Thiele model of the column with a viscosity- and slope-based
// efficiency on every stage, and the solve for the bottoms composition at which it closes.
#pragma once

#include <array>
#include <cmath>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "column/settings.hpp"
#include "thermo/numerics.hpp"
#include "thermo/systems.hpp"

namespace velmora {

// The operating line a stage steps to: the rectifying line above the feed, the stripping line
// below it.
enum class StageSection : unsigned char { rectifying, stripping };

// What every evaluation of the model leaves behind; flows in mol/s.
struct ColumnState {
  double Vb = 0, V = 0, D = 0, L = 0, B = 0, Lb = 0;
  double lambdaB = 0;  // latent heat of the reboiler's vapour at the bottoms bubble point, kJ/mol
  double xD = 0;
  std::array<double, 2> xint{};  // rectifying line meets the q-line: (x, y)
  std::vector<double> xp, yp;    // staircase corners, 2*Na + 1 points
  // Per stage, top to bottom: the efficiency it was stepped with and its section, chosen by
  // the liquid of the stage above (the top stage is rectifying).
  std::vector<double> Eo;
  std::vector<StageSection> section;
};

// The feed as the heat balance sees it; depends on the settings only.
struct FeedCondition {
  double F = 0;    // molar feed flow, mol/s
  double TbF = 0;  // feed bubble point, degC
  double q = 0;    // feed condition
};

FeedCondition feed_condition(const BinarySystem& sys, const SimulationSettings& s);

// Rectifying operating line y(x).
inline double rectifying_line(double R, double xD, double x) {
  return R * x / (R + 1) + xD / (R + 1);
}
// Stripping operating line through (xB, xB) and xint.
inline double stripping_line(const std::array<double, 2>& xint, double xB, double x) {
  return (xint[1] - xB) / (xint[0] - xB) * x + (xint[0] - xint[1]) / (xint[0] - xB) * xB;
}

// Intersection of the rectifying line and the q-line. A feed exactly at its bubble point
// (q = 1, vertical q-line) or lines that never meet give the rectifying line's point at zF.
std::array<double, 2> operating_intersection(double R, double xD, double q, double zF);

class StageModel {
 public:
  // `out` receives the efficiency of every stage of every evaluation, one per line.
  StageModel(const BinarySystem& sys, const SimulationSettings& settings, std::ostream& out);

  // One evaluation for the trial bottoms composition: replaces the state and returns
  // xB - x(Na). Never throws; unusable values flow through as NaN or infinity.
  double column_residual(double xB);

  const ColumnState& state() const { return state_; }
  const FeedCondition& feed() const { return feed_; }
  const BinarySystem& system() const { return sys_; }
  const SimulationSettings& settings() const { return s_; }

  // Whether the last evaluation was at exactly this xB (bit for bit), so that its state, its
  // residual and its efficiency lines stand for another evaluation there.
  bool last_evaluated_at(double xB) const;
  // Writes the last evaluation's efficiency lines again and returns its residual.
  double repeat_last_evaluation();

 private:
  const BinarySystem& sys_;
  const SimulationSettings& s_;
  std::ostream& out_;
  FeedCondition feed_;
  ColumnState state_;
  std::string lines_;  // the efficiency lines of the last evaluation
  bool evaluated_ = false;
  double last_xB_ = 0, last_residual_ = 0;
};

struct BottomsSolve {
  double xB_solved = 0;  // the solver's point on exit
  double xB_check = 0;   // |residual| of the check evaluation at xB_solved
  SolveStatus status;    // how the solve ended
};

// Solves column_residual(xB) = 0 from the system's start value, then evaluates once more at the
// answer so that the model's state describes xB_solved.
BottomsSolve solve_bottoms(StageModel& model);

// A column closes when the stepped column reaches its own bottoms composition this closely.
inline constexpr double kClosedCheck = 1e-6;

// Why the usability test refused a solution.
enum class FailureCause {
  none,
  check_not_a_number,  // the bottoms check came out NaN: the balance has no solution here
  distillate_pure,     // xD >= 1
  too_little_vapour,   // a negative distillate, vapour or liquid flow above the feed
  too_much_vapour,     // a negative bottoms or liquid flow below the feed
  not_physical,        // the column closes, but only with xB outside 0..zF, xD outside 0..1
                       // or a stage composition that is not a number
  does_not_close,      // no xB in 0..zF closes the column, and no jump stands in for it
};

// The usability test: NaN check value, xD >= 1 or a negative flow fail.
bool solution_failed(const ColumnState& st, double xB_check);
// The usability test's first reason for refusing the solution; none when it passes.
FailureCause solution_failure_cause(const ColumnState& st, double xB_check);

// Whether a column is one a student could draw: xB within 0..zF, xD within 0..1 and finite
// compositions on every stage (solver noise within kCompositionNoise counts as the bound).
bool physical_column(const ColumnState& st, double xB, double zF);

// How a run's column came to close, or why it does not.
enum class Closure {
  solve,   // the first solve closes
  search,  // the first solve does not give a physical column; a search over 0..zF finds one
  jump,    // no exact solution: the residual changes sign only across a jump
  open,    // anything else: the run fails, its state is the first solve's
};
// "solve", "search", "jump", "open".
std::string_view closure_name(Closure c);

// Where the residual jumps across zero: one stage's liquid reaches the operating lines'
// intersection, and the stage below it changes from the rectifying to the stripping
// efficiency, so no xB makes the column close exactly.
struct ClosureJump {
  int stage = 0;          // the stage whose liquid sits at the intersection, from the top
  double xint_x = NAN;    // the intersection's x
  double xB_other = NAN;  // the other side of the jump, within 1e-12 of the chosen xB
  double miss_other = NAN;
};

struct BottomsSearch {
  Closure closure = Closure::open;
  double xB = NAN;        // the chosen bottoms composition; the model's state describes it
  double xB_check = NAN;  // |residual| there
  int evaluations = 0;    // column evaluations the search made, the final one included
  std::optional<ClosureJump> jump;
};

// The fallback for a first solve that does not give a physical column (`first`): the residual
// on a grid over 0..zF, bisection towards the edges where it is not a number, Brent's method on
// every sign change; where that finds nothing, a finer grid towards zF, where the stripping line
// tends to 0/0. The first root whose column closes, passes the usability test and is physical
// wins; without one, the physical side of a real jump (a stage switching sections between two
// columns of finite compositions) with the smaller miss; without that, the first solve's answer
// with Closure::open. Ends with one evaluation at the chosen xB.
BottomsSearch search_bottoms(StageModel& model, const BottomsSolve& first);

// A composition that lies outside 0..1 by no more than solver noise (1e-11) is the bound
// itself; any other value is returned unchanged.
inline constexpr double kCompositionNoise = 1e-11;
inline double without_noise(double x) {
  if (x < 0 && x >= -kCompositionNoise) return 0.0;
  if (x > 1 && x <= 1 + kCompositionNoise) return 1.0;
  return x;
}

}  // namespace velmora
