// The compile-time-sized hybrid solver against cminpack's hybrd: the same point, the same
// info and the same number of evaluations, bit for bit, on thousands of bubble and dew
// solves from ordinary and odd starts and on functions that go wrong in the usual ways.
#include "thermo/powell_hybrid.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "thermo/cminpack_reference.hpp"
#include "thermo/equilibrium.hpp"
#include "thermo/numerics.hpp"
#include "thermo/properties.hpp"

namespace velmora {
namespace {

template <std::size_t N>
::testing::AssertionResult same(const SolveResult<N>& a, const SolveResult<N>& b) {
  for (std::size_t i = 0; i < N; ++i)
    if (std::bit_cast<std::uint64_t>(a.x[i]) != std::bit_cast<std::uint64_t>(b.x[i]))
      return ::testing::AssertionFailure()
             << "x[" << i << "] " << a.x[i] << " vs cminpack " << b.x[i];
  if (a.status.info != b.status.info || a.status.evaluations != b.status.evaluations)
    return ::testing::AssertionFailure()
           << "info " << a.status.info << "/" << b.status.info << ", evaluations "
           << a.status.evaluations << "/" << b.status.evaluations;
  return ::testing::AssertionSuccess();
}

// Solves with both and compares; the residual sees the same points in the same order.
template <std::size_t N, class F>
::testing::AssertionResult both_agree(F f, std::array<double, N> x0) {
  return same(solve<N>(f, x0), solve_with_cminpack<N>(f, x0));
}

TEST(PowellHybrid, BubbleAndDewSolvesMatchCminpack) {
  std::mt19937_64 rng(20261217);
  std::uniform_real_distribution<double> composition(-0.05, 1.05), start_T(-20, 200);
  // Most of these solves converge: the comparison covers the solver's working path, not only
  // the ways it gives up.
  int converged = 0;
  for (std::string_view name : {kEthanolWater, kMethanolIsopropanol}) {
    const BinarySystem& sys = *find_system(name);
    for (int k = 0; k < 2500; ++k) {
      const double x = composition(rng);
      const double To = k % 5 == 0 ? start_T(rng) : 75 + 10 * composition(rng);
      const auto gamma = PureComponentProperties(sys, To).activity_coefficients(x);
      auto bubble = [&](const std::array<double, 1>& T, std::array<double, 1>& f) {
        const auto [P1sat, P2sat] = PureComponentProperties(sys, T[0]).vapour_pressure_mmHg();
        f[0] = kColumnPressure_mmHg - (P1sat * x * gamma.first + P2sat * (1 - x) * gamma.second);
      };
      const SolveResult<1> bubble_point = solve<1>(bubble, {To});
      ASSERT_TRUE(same(bubble_point, solve_with_cminpack<1>(bubble, {To})))
          << name << " x " << x << " To " << To;
      converged += bubble_point.status.info == 1;

      const double y = composition(rng);
      auto dew = [&](const std::array<double, 2>& m, std::array<double, 2>& f) {
        f = dew_point_residuals(sys, m, y, kColumnPressure_mmHg);
      };
      const std::array<double, 2> start =
          k % 3 == 0 ? std::array<double, 2>{start_T(rng), composition(rng)} : dew_start(sys, y);
      const SolveResult<2> dew_point = solve<2>(dew, start);
      ASSERT_TRUE(same(dew_point, solve_with_cminpack<2>(dew, start)))
          << name << " y " << y << " start " << start[0] << ", " << start[1];
      converged += dew_point.status.info == 1;
    }
  }
  EXPECT_GT(converged, 9000);  // of the 10000 solves
}

TEST(PowellHybrid, NormMatchesCminpackOverTheWholeRange) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> mantissa(-1, 1), exponent(-320, 308);
  for (int k = 0; k < 100000; ++k) {
    const double v[2] = {mantissa(rng) * std::pow(10.0, exponent(rng)),
                         k % 9 == 0 ? 0.0 : mantissa(rng) * std::pow(10.0, exponent(rng))};
    ASSERT_EQ(std::bit_cast<std::uint64_t>(hybrid::norm<2>(v)),
              std::bit_cast<std::uint64_t>(detail::reference_norm(2, v)))
        << v[0] << ", " << v[1];
    ASSERT_EQ(hybrid::norm<1>(v), detail::reference_norm(1, v));
  }
}

TEST(PowellHybrid, AwkwardFunctionsMatchCminpack) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> start(-3, 3);
  for (int k = 0; k < 300; ++k) {
    const std::array<double, 2> x0{start(rng), start(rng)};
    const std::array<double, 1> x1{x0[0]};
    // No root, a root at a kink, a NaN away from the start, huge and tiny scales, zero start.
    auto no_root = [](const std::array<double, 1>& x, std::array<double, 1>& f) {
      f[0] = x[0] * x[0] + 1;
    };
    auto kink = [](const std::array<double, 1>& x, std::array<double, 1>& f) {
      f[0] = std::fabs(x[0] - 0.5) - 1e-3;
    };
    auto nan_side = [](const std::array<double, 1>& x, std::array<double, 1>& f) {
      f[0] = std::sqrt(x[0]) - 1.2;
    };
    auto rosenbrock = [](const std::array<double, 2>& x, std::array<double, 2>& f) {
      f = {10 * (x[1] - x[0] * x[0]), 1 - x[0]};
    };
    auto huge = [](const std::array<double, 2>& x, std::array<double, 2>& f) {
      f = {1e200 * (x[0] - 1), 1e-200 * (x[1] + x[0])};
    };
    auto singular = [](const std::array<double, 2>& x, std::array<double, 2>& f) {
      f = {x[0] + x[1] - 1, 2 * x[0] + 2 * x[1] - 3};
    };
    EXPECT_TRUE(both_agree<1>(no_root, x1));
    EXPECT_TRUE(both_agree<1>(kink, x1));
    EXPECT_TRUE(both_agree<1>(nan_side, x1));
    EXPECT_TRUE(both_agree<2>(rosenbrock, x0));
    EXPECT_TRUE(both_agree<2>(huge, x0));
    EXPECT_TRUE(both_agree<2>(singular, x0));
  }
  auto linear = [](const std::array<double, 2>& x, std::array<double, 2>& f) {
    f = {x[0] - 2, x[1] + 3};
  };
  EXPECT_TRUE(both_agree<2>(linear, {0.0, 0.0}));
}

}  // namespace
}  // namespace velmora
