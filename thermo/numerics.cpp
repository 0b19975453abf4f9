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

// Sized for kQuadLimit subintervals, the same limit integrate_checked passes to qags, which must
// not exceed the workspace's size. It is freed on destruction.
struct Workspace {
  Workspace() : ws(gsl_integration_workspace_alloc(kQuadLimit)) {}
  ~Workspace() { gsl_integration_workspace_free(ws); }
  gsl_integration_workspace* ws;
};

// Callback in gsl_function form, where p points at the five coefficients.
double poly4(double T, void* p) {
  const auto& c = *static_cast<const std::array<double, 5>*>(p);
  return c[0] + c[1] * T + c[2] * (T * T) + c[3] * std::pow(T, 3) + c[4] * std::pow(T, 4);
}

}  // namespace

namespace detail {

namespace {
// Each solver is allocated on construction and freed on destruction. A null pointer from a failed
// allocation is checked before use.
struct RootSolver {
  gsl_root_fsolver* s = gsl_root_fsolver_alloc(gsl_root_fsolver_brent);
  ~RootSolver() { gsl_root_fsolver_free(s); }
};
struct Minimizer {
  gsl_min_fminimizer* s = gsl_min_fminimizer_alloc(gsl_min_fminimizer_brent);
  ~Minimizer() { gsl_min_fminimizer_free(s); }
};
}  // namespace

RootBracket brent_bracket(ScalarFn fn, void* ctx, double lower, double upper, double abs_tol,
                          double rel_tol, int max_steps) {
  RootBracket r;
  // Evaluates both ends once. These values decide every early return and are then reused by the
  // guard.
  const double f_lower = fn(lower, ctx), f_upper = fn(upper, ctx);
  if (!std::isfinite(f_lower) || !std::isfinite(f_upper)) {
    r.end = RootSearchEnd::not_finite;
    // When both ends are non-finite, lower is the one reported.
    r.not_finite_at = std::isfinite(f_lower) ? upper : lower;
    return r;
  }
  // An exact zero at an end closes the bracket there, and lower is preferred.
  if (f_lower == 0 || f_upper == 0) {
    r.root = r.lower = r.upper = f_lower == 0 ? lower : upper;
    r.end = RootSearchEnd::bracket_closed;
    return r;
  }
  // Ends of the same sign, or an empty or reversed interval, return the default RootBracket with
  // no search.
  if ((f_lower < 0) == (f_upper < 0) || !(lower < upper)) return r;

  // GSL sees the ends' values as known, and a value that is not finite as a zero (so that
  // neither GSL's error handler nor the value has a say): the search stops right after it.
  struct Guard {
    ScalarFn fn;
    void* ctx;
    double lower, f_lower, upper, f_upper;
    bool not_finite = false;
    double at = NAN;
  } guard{fn, ctx, lower, f_lower, upper, f_upper};
  // Captureless, so it converts to the plain function pointer gsl_function holds. All its state
  // comes through p.
  gsl_function f{[](double x, void* p) {
                   auto& g = *static_cast<Guard*>(p);
                   // Exact matches return the cached end values, so fn is not called again when
                   // GSL evaluates the ends on set.
                   if (x == g.lower) return g.f_lower;
                   if (x == g.upper) return g.f_upper;
                   const double y = g.fn(x, g.ctx);
                   if (std::isfinite(y)) return y;
                   if (!g.not_finite) g.not_finite = true, g.at = x;
                   return 0.0;
                 },
                 &guard};
  RootSolver solver;
  // A failed allocation or set also returns r still in its default state.
  if (!solver.s || gsl_root_fsolver_set(solver.s, &f, lower, upper) != GSL_SUCCESS) return r;
  r.root = gsl_root_fsolver_root(solver.s);
  r.lower = lower, r.upper = upper;
  // Stays step_limit unless a test below ends the loop first.
  r.end = RootSearchEnd::step_limit;
  for (int k = 0; k < max_steps; ++k) {
    gsl_root_fsolver_iterate(solver.s);
    // Checked before the root is read, so r keeps the last bracket built from finite values.
    if (guard.not_finite) {
      r.end = RootSearchEnd::not_finite, r.not_finite_at = guard.at;
      break;
    }
    r.root = gsl_root_fsolver_root(solver.s);
    r.lower = gsl_root_fsolver_x_lower(solver.s), r.upper = gsl_root_fsolver_x_upper(solver.s);
    // Any result other than GSL_CONTINUE, including an error status, is recorded as
    // bracket_closed.
    if (gsl_root_test_interval(r.lower, r.upper, abs_tol, rel_tol) != GSL_CONTINUE) {
      r.end = RootSearchEnd::bracket_closed;
      break;
    }
  }
  return r;
}

// Accepts the ends in either order, sorts them, and allows 200 steps.
double brent_root(ScalarFn fn, void* ctx, double a, double b, double abs_tol, double rel_tol) {
  const RootBracket r =
      brent_bracket(fn, ctx, std::min(a, b), std::max(a, b), abs_tol, rel_tol, 200);
  // The end of the bracket whose value has f(b)'s sign (NaN where no search was made).
  return b > a ? r.upper : r.lower;
}

double brent_minimum(ScalarFn fn, void* ctx, double a, double m, double b, double abs_tol,
                     double* f_min) {
  *f_min = NAN;
  gsl_function f{fn, ctx};
  Minimizer minimizer;
  const double fm = fn(m, ctx);
  // The interior point must lie strictly below both ends. Otherwise the function returns NaN with
  // f_min left NaN.
  if (!minimizer.s || !(fm < fn(a, ctx) && fm < fn(b, ctx))) return NAN;
  if (gsl_min_fminimizer_set(minimizer.s, &f, m, a, b) != GSL_SUCCESS) return NAN;
  for (int k = 0; k < 100; ++k) {
    if (gsl_min_fminimizer_iterate(minimizer.s) != GSL_SUCCESS) break;
    const double lo = gsl_min_fminimizer_x_lower(minimizer.s);
    const double hi = gsl_min_fminimizer_x_upper(minimizer.s);
    // Runs at most 100 iterations and stops early on an iteration error or once the bracket meets
    // abs_tol, with no relative tolerance.
    if (gsl_min_test_interval(lo, hi, abs_tol, 0.0) == GSL_SUCCESS) break;
  }
  *f_min = gsl_min_fminimizer_f_minimum(minimizer.s);
  return gsl_min_fminimizer_x_minimum(minimizer.s);
}

}  // namespace detail

void quiet_integration_errors() {
  // Affects every GSL call in the process: failures then come back as status codes instead of
  // going to GSL's default handler, which aborts.
  gsl_set_error_handler_off();
}

Integral integrate_poly4_checked(const std::array<double, 5>& c, double a, double b) {
  // Passes the coefficient array's address as the callback context, which is used only during this
  // call.
  return integrate_checked(&poly4, &c, a, b);
}

Integral integrate_checked(double (*f)(double, void*), const void* p, double a, double b) {
  // Constructed lazily, once per thread.
  thread_local Workspace w;  // one per thread: runs may solve on several threads at once
  // gsl_function's context is non-const void*. The callbacks here only read through it.
  gsl_function fn{f, const_cast<void*>(p)};
  double result = 0.0, abserr = 0.0;
  // The status is returned alongside the result, and the error estimate is dropped.
  const int status =
      gsl_integration_qags(&fn, a, b, kQuadEpsAbs, kQuadEpsRel, kQuadLimit, w.ws, &result, &abserr);
  return {result, status};
}

}  // namespace velmora
