// cminpack's hybrd and enorm set up the way the program's own solver is, the reference the
// tests hold the solver to bit for bit. The shipped programs neither link nor load cminpack.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "thermo/numerics.hpp"

namespace velmora {

namespace detail {
using ResidualFn = void (*)(void* ctx, const double* x, double* f);
// Runs hybrd on n <= 2 variables in place.
SolveStatus hybrd_solve(int n, double* x, ResidualFn fn, void* ctx);
// cminpack's enorm, for the tests of the solver's own norm.
double reference_norm(int n, const double* x);
}  // namespace detail

// The same solve as solve<N> by cminpack's hybrd.
template <std::size_t N, class F>
SolveResult<N> solve_with_cminpack(F&& f, std::array<double, N> x0) {
  static_assert(N >= 1 && N <= 2, "the program solves one or two equations");
  using Fn = std::remove_reference_t<F>;
  auto tramp = [](void* ctx, const double* x, double* out) {
    std::array<double, N> xa, fa;
    for (std::size_t i = 0; i < N; ++i) xa[i] = x[i];
    (*static_cast<Fn*>(ctx))(xa, fa);
    for (std::size_t i = 0; i < N; ++i) out[i] = fa[i];
  };
  const SolveStatus status = detail::hybrd_solve(static_cast<int>(N), x0.data(), tramp,
                                                 const_cast<void*>(static_cast<const void*>(&f)));
  return {x0, status};
}

}  // namespace velmora
