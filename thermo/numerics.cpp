// MINPACK hybrd and QUADPACK qags set up the one way the whole program uses them.
#include "thermo/numerics.hpp"

#include <cminpack.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>

#include <cmath>
#include <memory>

namespace velmora {

namespace detail {

namespace {

struct Callback {
  ResidualFn fn;
  void* ctx;
};

int residual_trampoline(void* p, int /*n*/, const double* x, double* fvec, int /*iflag*/) {
  auto* cb = static_cast<Callback*>(p);
  cb->fn(cb->ctx, x, fvec);
  return 0;
}

}  // namespace

SolveStatus hybrd_solve(int n, double* x, ResidualFn fn, void* ctx) {
  // Work arrays for at most two variables: no allocation on the solver's path.
  constexpr int kMax = 2;
  double fvec[kMax], diag[kMax], fjac[kMax * kMax], r[kMax * (kMax + 1) / 2], qtf[kMax];
  double wa1[kMax], wa2[kMax], wa3[kMax], wa4[kMax];
  int nfev = 0;
  Callback cb{fn, ctx};
  const int maxfev = 200 * (n + 1);
  const int band = n - 1;
  const int mode = 1;  // automatic scaling of the variables
  const int lr = n * (n + 1) / 2;
  const int info =
      hybrd(residual_trampoline, &cb, n, x, fvec, kSolverXtol, maxfev, band, band, 0.0, diag, mode,
            kSolverFactor, 0, &nfev, fjac, n, r, lr, qtf, wa1, wa2, wa3, wa4);
  return {info, nfev};
}

double reference_norm(int n, const double* x) {
  return enorm(n, x);
}

}  // namespace detail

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
