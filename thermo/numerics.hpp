// The numerical methods of the program, with their fixed settings: Powell's hybrid method
// (MINPACK hybrd) for every equation solve, adaptive Gauss-Kronrod (QUADPACK qags), and GSL's
// Brent methods for one-dimensional roots and minima.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "thermo/powell_hybrid.hpp"

namespace velmora {

// Settings shared by every equation solve.
inline constexpr double kSolverXtol = 1.49012e-08;
inline constexpr double kSolverFactor = 100.0;
inline constexpr double kQuadEpsAbs = 1.49e-08;
inline constexpr double kQuadEpsRel = 1.49e-08;
inline constexpr std::size_t kQuadLimit = 50;

// How an equation solve ended: MINPACK's info (1 converged; 2 too many evaluations; 3 xtol
// too small; 4 and 5 no progress) and the number of residual evaluations.
struct SolveStatus {
  int info = 0;
  int evaluations = 0;
};

// The solver's point on exit, whatever the reason for the exit, with how it ended.
template <std::size_t N>
struct SolveResult {
  std::array<double, N> x{};
  SolveStatus status;
};

// Solves f(x) = 0 from the start x0 by Powell's hybrid method (powell_hybrid.hpp, the same
// iterates as MINPACK's hybrd). `f` is called as
// f(const std::array<double, N>&, std::array<double, N>&).
template <std::size_t N, class F>
SolveResult<N> solve(F&& f, std::array<double, N> x0) {
  static_assert(N >= 1 && N <= 2, "the program solves one or two equations");
  auto fcn = [&f](const double* x, double* out) {
    std::array<double, N> xa, fa;
    for (std::size_t i = 0; i < N; ++i) xa[i] = x[i];
    f(xa, fa);
    for (std::size_t i = 0; i < N; ++i) out[i] = fa[i];
  };
  const hybrid::Result r = hybrid::solve<static_cast<int>(N)>(
      fcn, x0.data(), kSolverXtol, 200 * (static_cast<int>(N) + 1), kSolverFactor);
  return {x0, {r.info, r.evaluations}};
}

// How a bracketed root search ended.
enum class RootSearchEnd {
  bracket_closed,  // the bracket narrowed to the tolerance
  step_limit,      // the steps ran out first
  not_finite,      // f was not finite somewhere: the search stopped at that point
  no_sign_change,  // f at the two ends does not change sign: no search was made
};

// A bracketed root search's last estimate and the bracket around it.
struct RootBracket {
  double root = NAN;
  double lower = NAN, upper = NAN;
  RootSearchEnd end = RootSearchEnd::no_sign_change;
  double not_finite_at = NAN;  // where f was not finite, when the search stopped there
};

namespace detail {
using ScalarFn = double (*)(double x, void* ctx);
RootBracket brent_bracket(ScalarFn fn, void* ctx, double lower, double upper, double abs_tol,
                          double rel_tol, int max_steps);
double brent_root(ScalarFn fn, void* ctx, double a, double b, double abs_tol, double rel_tol);
double brent_minimum(ScalarFn fn, void* ctx, double a, double m, double b, double abs_tol,
                     double* f_min);

template <class F>
void* context(F& f) {
  return const_cast<void*>(static_cast<const void*>(&f));
}
template <class F>
double call(double x, void* ctx) {
  return (*static_cast<std::remove_reference_t<F>*>(ctx))(x);
}
}  // namespace detail

// Brent's method (GSL) on [lower, upper], lower < upper, where f(lower) and f(upper) do not
// share a sign. f is called at both ends first, then once a step; the search steps until the
// bracket is at most abs_tol + rel_tol * |x| wide, or max_steps times. A zero at an end is the
// root, with no steps. A value of f that is not finite stops the search at once: the bracket
// returned is the one from before that step (none when it was at an end).
template <class F>
RootBracket brent_bracket(F&& f, double lower, double upper, double abs_tol, double rel_tol,
                          int max_steps) {
  return detail::brent_bracket(&detail::call<F>, detail::context(f), lower, upper, abs_tol, rel_tol,
                               max_steps);
}

// Root of f(x) between a and b (either order), where f(a) and f(b) do not share a sign, by
// brent_bracket with 200 steps at most; the root returned is the bracket's end on the side of
// f(b)'s sign. A zero at an end is returned as it is; NaN when the ends share a sign.
template <class F>
double brent_root(F&& f, double a, double b, double abs_tol, double rel_tol) {
  return detail::brent_root(&detail::call<F>, detail::context(f), a, b, abs_tol, rel_tol);
}

// A point of least f on [a, b] by GSL's Brent minimiser, started from m with f(m) below both
// f(a) and f(b); the search ends when the bracket is at most abs_tol wide (or after 100 steps).
// Returns the point and f there; NaN for both when m does not lie below the ends.
template <class F>
std::pair<double, double> brent_minimum(F&& f, double a, double m, double b, double abs_tol) {
  double f_min = NAN;
  const double x =
      detail::brent_minimum(&detail::call<F>, detail::context(f), a, m, b, abs_tol, &f_min);
  return {x, f_min};
}

// An integral with GSL's status (GSL_SUCCESS, or the reason the estimate is not trusted).
struct Integral {
  double value = 0;
  int status = 0;
};

// Integral of f(T, p) from a to b by qags.
Integral integrate_checked(double (*f)(double, void*), const void* p, double a, double b);

// Integral of a polynomial c0 + c1 T + ... + c4 T^4 from a to b by qags.
Integral integrate_poly4_checked(const std::array<double, 5>& c, double a, double b);
inline double integrate_poly4(const std::array<double, 5>& c, double a, double b) {
  return integrate_poly4_checked(c, a, b).value;
}

// Start-up of a program that integrates or searches: a failed integral returns its estimate and
// status, and a root or minimum search that meets a non-finite value stops where it is, instead
// of GSL's default of aborting. Call once from main, before any thread starts.
void quiet_integration_errors();

}  // namespace velmora
