// QUADPACK qags and GSL's Brent methods set up the one way the whole program uses them.
#include "thermo/numerics.hpp"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <gsl/gsl_min.h>
#include <gsl/gsl_roots.h>

#include <cmath>
#include <memory>

namespace velmora {

namespace {

struct Workspace {
  Workspace() : ws(gsl_integration_workspace_alloc(kQuadLimit)) {}
  ~Workspace() { gsl_integration_workspace_free(ws); }
  gsl_integration_workspace* ws;
};

double poly4(double T, void* p) {
  const auto& c = *static_cast<const std::array<double, 5>*>(p);
  return c[0] + c[1] * T + c[2] * (T * T) + c[3] * std::pow(T, 3) + c[4] * std::pow(T, 4);
}

}  // namespace

namespace detail {

namespace {
struct RootSolver {
  gsl_root_fsolver* s = gsl_root_fsolver_alloc(gsl_root_fsolver_brent);
  ~RootSolver() { gsl_root_fsolver_free(s); }
};
struct Minimizer {
  gsl_min_fminimizer* s = gsl_min_fminimizer_alloc(gsl_min_fminimizer_brent);
  ~Minimizer() { gsl_min_fminimizer_free(s); }
};
}  // namespace

double brent_root(ScalarFn fn, void* ctx, double a, double b, double abs_tol, double rel_tol,
                  double* end) {
  const double fa = fn(a, ctx), fb = fn(b, ctx);
  if (fa == 0) return *end = a;
  if (fb == 0) return *end = b;
  if (!((fa < 0) != (fb < 0))) return *end = NAN;  // also for NaN
  gsl_function f{fn, ctx};
  RootSolver solver;
  if (!solver.s ||
      gsl_root_fsolver_set(solver.s, &f, std::min(a, b), std::max(a, b)) != GSL_SUCCESS)
    return *end = NAN;
  // The end of the bracket whose value has f(b)'s sign.
  const bool upper_like_b = (b > a);
  auto pick = [&] {
    const double lo = gsl_root_fsolver_x_lower(solver.s), hi = gsl_root_fsolver_x_upper(solver.s);
    return upper_like_b ? hi : lo;
  };
  for (int k = 0; k < 200; ++k) {
    if (gsl_root_fsolver_iterate(solver.s) != GSL_SUCCESS) break;
    const double lo = gsl_root_fsolver_x_lower(solver.s), hi = gsl_root_fsolver_x_upper(solver.s);
    if (gsl_root_test_interval(lo, hi, abs_tol, rel_tol) == GSL_SUCCESS) break;
  }
  return *end = pick();
}

double brent_minimum(ScalarFn fn, void* ctx, double a, double m, double b, double abs_tol,
                     double* f_min) {
  *f_min = NAN;
  gsl_function f{fn, ctx};
  Minimizer minimizer;
  const double fm = fn(m, ctx);
  if (!minimizer.s || !(fm < fn(a, ctx) && fm < fn(b, ctx))) return NAN;
  if (gsl_min_fminimizer_set(minimizer.s, &f, m, a, b) != GSL_SUCCESS) return NAN;
  for (int k = 0; k < 100; ++k) {
    if (gsl_min_fminimizer_iterate(minimizer.s) != GSL_SUCCESS) break;
    const double lo = gsl_min_fminimizer_x_lower(minimizer.s);
    const double hi = gsl_min_fminimizer_x_upper(minimizer.s);
    if (gsl_min_test_interval(lo, hi, abs_tol, 0.0) == GSL_SUCCESS) break;
  }
  *f_min = gsl_min_fminimizer_f_minimum(minimizer.s);
  return gsl_min_fminimizer_x_minimum(minimizer.s);
}

}  // namespace detail

void quiet_integration_errors() {
  gsl_set_error_handler_off();
}

Integral integrate_poly4_checked(const std::array<double, 5>& c, double a, double b) {
  thread_local Workspace w;  // one per thread: runs may solve on several threads at once
  gsl_function fn{&poly4, const_cast<std::array<double, 5>*>(&c)};
  double result = 0.0, abserr = 0.0;
  const int status =
      gsl_integration_qags(&fn, a, b, kQuadEpsAbs, kQuadEpsRel, kQuadLimit, w.ws, &result, &abserr);
  return {result, status};
}

}  // namespace velmora
