// cminpack's hybrd with the program's fixed settings, for the comparison tests.
#include "thermo/cminpack_reference.hpp"

#include <cminpack.h>

namespace velmora::detail {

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
  // Work arrays for at most two variables.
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

}  // namespace velmora::detail
