// The quadrature against exact integrals of the heat-capacity polynomials; the bracketing root
// search on functions whose roots are known.
#include "thermo/numerics.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "thermo/systems.hpp"

namespace velmora {
namespace {

double exact_poly4_integral(const std::array<double, 5>& c, double a, double b) {
  double sum = 0;
  for (int k = 0; k < 5; ++k)
    sum += c[static_cast<std::size_t>(k)] * (std::pow(b, k + 1) - std::pow(a, k + 1)) / (k + 1);
  return sum;
}

TEST(Quadrature, HeatCapacityIntegralsMatchTheExactAntiderivative) {
  for (const BinarySystem* sys : {&kEthanolWaterSystem, &kMethanolIsopropanolSystem}) {
    for (const ComponentData* c : {&sys->more_volatile, &sys->less_volatile}) {
      const auto& k = (*c)[Property::liquid_heat_capacity].c;
      const std::array<double, 5> cp{k[0], k[1], k[2], k[3], k[4]};
      for (const auto& [a, b] : {std::pair{298.15, 351.44}, {283.15, 373.15}, {373.15, 298.15}}) {
        const double want = exact_poly4_integral(cp, a, b);
        EXPECT_NEAR(integrate_poly4(cp, a, b), want, 1e-9 * std::fabs(want))
            << c->name << " " << a << ".." << b;
      }
    }
  }
  EXPECT_EQ(integrate_poly4({1, 2, 3, 4, 5}, 300, 300), 0.0);
}

TEST(Numerics, BracketedRootClosesToTheToleranceAsked) {
  const double root = std::cbrt(2.0);
  int calls = 0;
  auto f = [&calls](double x) { return ++calls, x * x * x - 2; };
  int previous_calls = 0;
  for (const double tol : {1e-2, 1e-6, 1e-12}) {
    calls = 0;
    const RootBracket r = brent_bracket(f, 0, 2, tol, 0, 200);
    EXPECT_EQ(r.end, RootSearchEnd::bracket_closed) << tol;
    EXPECT_LE(r.upper - r.lower, tol) << tol;
    EXPECT_LE(r.lower, root) << tol;
    EXPECT_GE(r.upper, root) << tol;
    EXPECT_GE(r.root, r.lower) << tol;
    EXPECT_LE(r.root, r.upper) << tol;
    EXPECT_GT(calls, previous_calls) << "a tighter tolerance takes more steps: " << tol;
    previous_calls = calls;
  }
  // The relative part of the tolerance counts too.
  const RootBracket relative = brent_bracket(f, 0, 2, 0, 1e-3, 200);
  EXPECT_EQ(relative.end, RootSearchEnd::bracket_closed);
  EXPECT_LE(relative.upper - relative.lower, 1e-3 * root * 1.01);
  // Out of steps, the bracket is narrower than at the start and still holds the root.
  const RootBracket short_of_steps = brent_bracket(f, 0, 2, 1e-15, 0, 2);
  EXPECT_EQ(short_of_steps.end, RootSearchEnd::step_limit);
  EXPECT_LT(short_of_steps.upper - short_of_steps.lower, 2);
  EXPECT_LE(short_of_steps.lower, root);
  EXPECT_GE(short_of_steps.upper, root);

  // brent_root gives the end of the bracket on the side of f(b)'s sign, for either order.
  EXPECT_GE(f(brent_root(f, 0, 2, 1e-9, 0)), 0);
  EXPECT_LE(f(brent_root(f, 2, 0, 1e-9, 0)), 0);
  EXPECT_NEAR(brent_root(f, 2, 0, 1e-9, 0), root, 1e-9);
}

TEST(Numerics, BracketEndsThatGiveNoSearch) {
  struct Case {
    const char* what;
    double lower, upper;
    RootSearchEnd end;
    double root;  // NaN: none
  } cases[] = {
      {"no sign change", 2, 3, RootSearchEnd::no_sign_change, NAN},
      {"zero at the lower end", 1, 3, RootSearchEnd::bracket_closed, 1},
      {"zero at the upper end", 0, 1, RootSearchEnd::bracket_closed, 1},
      {"not finite at an end", -1, 2, RootSearchEnd::not_finite, NAN},
  };
  for (const Case& c : cases) {
    int calls = 0;
    auto f = [&calls](double x) { return ++calls, x < -0.5 ? NAN : x - 1; };
    const RootBracket r = brent_bracket(f, c.lower, c.upper, 1e-12, 0, 200);
    EXPECT_EQ(r.end, c.end) << c.what;
    EXPECT_EQ(calls, 2) << c.what << ": only the ends are evaluated";
    if (std::isnan(c.root)) {
      EXPECT_TRUE(std::isnan(r.root) && std::isnan(r.lower) && std::isnan(r.upper)) << c.what;
      EXPECT_TRUE(std::isnan(brent_root(f, c.lower, c.upper, 1e-12, 0))) << c.what;
    } else {
      EXPECT_EQ(r.root, c.root) << c.what;
      EXPECT_EQ(brent_root(f, c.upper, c.lower, 1e-12, 0), c.root) << c.what;
    }
  }
}

// A value that is not finite stops the search where it was met, without GSL's error handler
// (which by default aborts the program) ever seeing it.
TEST(Numerics, AValueThatIsNotFiniteStopsTheRootSearch) {
  auto f = [](double x) { return std::fabs(x - 0.5) < 0.1 ? NAN : x - 0.55; };
  const RootBracket r = brent_bracket(f, 0, 1, 1e-12, 0, 200);
  EXPECT_EQ(r.end, RootSearchEnd::not_finite);
  EXPECT_GT(r.not_finite_at, 0.4);
  EXPECT_LT(r.not_finite_at, 0.6);
  EXPECT_TRUE(std::isnan(f(r.not_finite_at)));
  // The bracket from before that step: the first step is the one that met it.
  EXPECT_EQ(r.lower, 0);
  EXPECT_EQ(r.upper, 1);
}

}  // namespace
}  // namespace velmora
