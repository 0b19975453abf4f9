// QUADPACK qags set up the one way the whole program uses it.
#include "thermo/numerics.hpp"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>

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
