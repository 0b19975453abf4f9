// The two numerical methods of the program, with their fixed settings: Powell's hybrid
// method (MINPACK hybrd) for every equation solve, adaptive Gauss-Kronrod (QUADPACK qags).
#pragma once

#include <array>
#include <cstddef>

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

// An integral with GSL's status (GSL_SUCCESS, or the reason the estimate is not trusted).
struct Integral {
  double value = 0;
  int status = 0;
};

// Integral of a polynomial c0 + c1 T + ... + c4 T^4 from a to b by qags.
Integral integrate_poly4_checked(const std::array<double, 5>& c, double a, double b);
inline double integrate_poly4(const std::array<double, 5>& c, double a, double b) {
  return integrate_poly4_checked(c, a, b).value;
}

// Start-up of a program that integrates: a failed integral returns its estimate and status
// instead of GSL's default of aborting. Call once from main, before any thread starts.
void quiet_integration_errors();

}  // namespace velmora
