// Powell's hybrid method (the MINPACK hybrd algorithm) for one and two unknowns, with the size
// known at compile time: forward-difference Jacobian, Householder QR, dogleg steps in a trust
// region, Broyden rank-one updates between Jacobians. Every operation is done in the order of
// the reference implementation, so that the iterates are the same doubles bit for bit
// (tests/thermo/powell_hybrid_test.cpp compares it with cminpack on many solves).
#pragma once

#include <cfloat>
#include <cmath>

namespace velmora::hybrid {

inline constexpr double kEpsilon = DBL_EPSILON;  // machine precision

// min and max as the reference writes them: with a NaN the second argument wins.
inline double min_of(double a, double b) {
  return a <= b ? a : b;
}
inline double max_of(double a, double b) {
  return a >= b ? a : b;
}

// Euclidean norm of x[0 .. n) guarded against overflow and underflow; the limits between
// small, ordinary and large components are set for double precision's range.
inline double norm(int n, const double* x) {
  constexpr double rdwarf = 1.82691291192569e-153, rgiant = 1.34078079299426e+153;
  double s1 = 0, s2 = 0, s3 = 0, x1max = 0, x3max = 0;
  const double agiant = rgiant / static_cast<double>(n);
  for (int i = 0; i < n; ++i) {
    const double xabs = std::fabs(x[i]);
    if (xabs > rdwarf && xabs < agiant) {
      s2 += xabs * xabs;
    } else if (xabs > rdwarf) {
      if (xabs > x1max) {
        const double d = x1max / xabs;
        s1 = 1 + s1 * (d * d);
        x1max = xabs;
      } else {
        const double d = xabs / x1max;
        s1 += d * d;
      }
    } else if (xabs > x3max) {
      const double d = x3max / xabs;
      s3 = 1 + s3 * (d * d);
      x3max = xabs;
    } else if (xabs != 0) {
      const double d = xabs / x3max;
      s3 += d * d;
    }
  }
  // Only ordinary sizes: s2 * (1 + 0 / s2 * (0 * 0)) below is s2 exactly, without the division.
  if (s1 == 0 && s3 == 0 && x3max == 0) return std::sqrt(s2);
  if (s1 != 0) return x1max * std::sqrt(s1 + s2 / x1max / x1max);
  if (s2 != 0) {
    const double t =
        s2 >= x3max ? s2 * (1 + x3max / s2 * (x3max * s3)) : x3max * (s2 / x3max + x3max * s3);
    return std::sqrt(t);
  }
  return x3max * std::sqrt(s3);
}

template <int N>
double norm(const double* x) {
  return norm(N, x);
}

// Householder QR of the N x N column-major matrix a without pivoting: R's diagonal in rdiag,
// the reflectors below and on the diagonal of a; acnorm gets the column norms.
template <int N>
void qr_factor(double* a, double* rdiag, double* acnorm) {
  for (int j = 0; j < N; ++j) {
    acnorm[j] = norm<N>(a + j * N);
    rdiag[j] = acnorm[j];
  }
  for (int j = 0; j < N; ++j) {
    double ajnorm = norm(N - j, a + j + j * N);
    if (ajnorm != 0) {
      if (a[j + j * N] < 0) ajnorm = -ajnorm;
      for (int i = j; i < N; ++i) a[i + j * N] /= ajnorm;
      a[j + j * N] += 1;
      for (int k = j + 1; k < N; ++k) {
        double sum = 0;
        for (int i = j; i < N; ++i) sum += a[i + j * N] * a[i + k * N];
        const double temp = sum / a[j + j * N];
        for (int i = j; i < N; ++i) a[i + k * N] -= temp * a[i + j * N];
      }
    }
    rdiag[j] = -ajnorm;
  }
}

// Accumulates the orthogonal factor Q in q from its reflectors.
template <int N>
void q_form(double* q, double* wa) {
  for (int j = 1; j < N; ++j)
    for (int i = 0; i < j; ++i) q[i + j * N] = 0;
  for (int l = 0; l < N; ++l) {
    const int k = N - 1 - l;
    for (int i = k; i < N; ++i) {
      wa[i] = q[i + k * N];
      q[i + k * N] = 0;
    }
    q[k + k * N] = 1;
    if (wa[k] != 0) {
      for (int j = k; j < N; ++j) {
        double sum = 0;
        for (int i = k; i < N; ++i) sum += q[i + j * N] * wa[i];
        const double temp = sum / wa[k];
        for (int i = k; i < N; ++i) q[i + j * N] -= temp * wa[i];
      }
    }
  }
}

// The dogleg step x within the trust region delta; r is R packed by rows.
template <int N>
void dogleg(const double* r, const double* diag, const double* qtb, double delta, double* x,
            double* wa1, double* wa2) {
  // Gauss-Newton direction by back substitution.
  int jj = N * (N + 1) / 2;  // one past the last diagonal element
  for (int k = 1; k <= N; ++k) {
    const int j = N - k;
    jj -= k;
    int l = jj + 1;
    double sum = 0;
    for (int i = j + 1; i < N; ++i) {
      sum += r[l] * x[i];
      ++l;
    }
    double temp = r[jj];
    if (temp == 0) {
      l = j;
      for (int i = 0; i <= j; ++i) {
        temp = max_of(temp, std::fabs(r[l]));
        l = l + N - i - 1;
      }
      temp = kEpsilon * temp;
      if (temp == 0) temp = kEpsilon;
    }
    x[j] = (qtb[j] - sum) / temp;
  }
  for (int j = 0; j < N; ++j) {
    wa1[j] = 0;
    wa2[j] = diag[j] * x[j];
  }
  const double qnorm = norm<N>(wa2);
  if (qnorm <= delta) return;

  // Scaled gradient direction.
  int l = 0;
  for (int j = 0; j < N; ++j) {
    const double temp = qtb[j];
    for (int i = j; i < N; ++i) {
      wa1[i] += r[l] * temp;
      ++l;
    }
    wa1[j] /= diag[j];
  }
  const double gnorm = norm<N>(wa1);
  double sgnorm = 0;
  double alpha = delta / qnorm;
  if (gnorm != 0) {
    for (int j = 0; j < N; ++j) wa1[j] = wa1[j] / gnorm / diag[j];
    l = 0;
    for (int j = 0; j < N; ++j) {
      double sum = 0;
      for (int i = j; i < N; ++i) {
        sum += r[l] * wa1[i];
        ++l;
      }
      wa2[j] = sum;
    }
    const double temp = norm<N>(wa2);
    sgnorm = gnorm / temp / temp;
    alpha = 0;
    if (sgnorm < delta) {
      const double bnorm = norm<N>(qtb);
      double t = bnorm / gnorm * (bnorm / qnorm) * (sgnorm / delta);
      const double d1 = sgnorm / delta;
      const double d2 = t - delta / qnorm;
      const double d3 = delta / qnorm;
      const double d4 = sgnorm / delta;
      t = t - delta / qnorm * (d1 * d1) + std::sqrt(d2 * d2 + (1 - d3 * d3) * (1 - d4 * d4));
      const double d5 = sgnorm / delta;
      alpha = delta / qnorm * (1 - d5 * d5) / t;
    }
  }
  const double temp = (1 - alpha) * min_of(sgnorm, delta);
  for (int j = 0; j < N; ++j) x[j] = temp * wa1[j] + alpha * x[j];
}

// Givens rotation that brings (b, a) onto a multiple of a: the reference's choice of cotangent
// or tangent by size, and tau, which stores the rotation in one number.
struct Rotation {
  double cos, sin, tau;
};
inline Rotation rotation(double a, double b) {
  constexpr double kGiant = DBL_MAX;
  if (std::fabs(a) < std::fabs(b)) {
    const double cotan = a / b;
    const double sin = 0.5 / std::sqrt(0.25 + 0.25 * (cotan * cotan));
    const double cos = sin * cotan;
    double tau = 1;
    if (std::fabs(cos) * kGiant > 1) tau = 1 / cos;
    return {cos, sin, tau};
  }
  const double tan = b / a;
  const double cos = 0.5 / std::sqrt(0.25 + 0.25 * (tan * tan));
  const double sin = cos * tan;
  return {cos, sin, sin};
}

// R + u v^T brought back to upper triangular form s by Givens rotations; v and w keep the
// rotations. Returns whether a diagonal element of the result is zero.
template <int N>
bool rank_one_update(double* s, const double* u, double* v, double* w) {
  int jj = N * (N + 1) / 2 - 1;  // last diagonal element
  w[N - 1] = s[jj];
  for (int nmj = 1; nmj <= N - 1; ++nmj) {
    const int j = N - 1 - nmj;
    jj -= N - j;
    w[j] = 0;
    if (v[j] != 0) {
      const Rotation g = rotation(v[N - 1], v[j]);
      v[N - 1] = g.sin * v[j] + g.cos * v[N - 1];
      v[j] = g.tau;
      int l = jj;
      for (int i = j; i < N; ++i) {
        const double temp = g.cos * s[l] - g.sin * w[i];
        w[i] = g.sin * s[l] + g.cos * w[i];
        s[l] = temp;
        ++l;
      }
    }
  }
  for (int i = 0; i < N; ++i) w[i] += v[N - 1] * u[i];
  bool sing = false;
  for (int j = 0; j < N - 1; ++j) {
    if (w[j] != 0) {
      const Rotation g = rotation(s[jj], w[j]);
      int l = jj;
      for (int i = j; i < N; ++i) {
        const double temp = g.cos * s[l] + g.sin * w[i];
        w[i] = -g.sin * s[l] + g.cos * w[i];
        s[l] = temp;
        ++l;
      }
      w[j] = g.tau;
    }
    if (s[jj] == 0) sing = true;
    jj += N - j;
  }
  s[jj] = w[N - 1];
  if (s[jj] == 0) sing = true;
  return sing;
}

// Applies the stored rotations (v, then w) to the M x N column-major matrix a with leading
// dimension lda.
template <int N>
void apply_rotations(int m, double* a, int lda, const double* v, const double* w) {
  for (int nmj = 1; nmj <= N - 1; ++nmj) {
    const int j = N - 1 - nmj;
    double cos, sin;
    if (std::fabs(v[j]) > 1) {
      cos = 1 / v[j];
      sin = std::sqrt(1 - cos * cos);
    } else {
      sin = v[j];
      cos = std::sqrt(1 - sin * sin);
    }
    for (int i = 0; i < m; ++i) {
      const double temp = cos * a[i + j * lda] - sin * a[i + (N - 1) * lda];
      a[i + (N - 1) * lda] = sin * a[i + j * lda] + cos * a[i + (N - 1) * lda];
      a[i + j * lda] = temp;
    }
  }
  for (int j = 0; j < N - 1; ++j) {
    double cos, sin;
    if (std::fabs(w[j]) > 1) {
      cos = 1 / w[j];
      sin = std::sqrt(1 - cos * cos);
    } else {
      sin = w[j];
      cos = std::sqrt(1 - sin * sin);
    }
    for (int i = 0; i < m; ++i) {
      const double temp = cos * a[i + j * lda] + sin * a[i + (N - 1) * lda];
      a[i + (N - 1) * lda] = -sin * a[i + j * lda] + cos * a[i + (N - 1) * lda];
      a[i + j * lda] = temp;
    }
  }
}

struct Result {
  int info = 0;
  int evaluations = 0;
};

// Solves fcn(x, f) = 0 in place from x, with automatic scaling (mode 1), the full
// forward-difference Jacobian (ml = mu = N - 1, epsfcn 0) and the given xtol, maxfev and
// factor. `fcn` is called as fcn(const double* x, double* f).
template <int N, class Fcn>
Result solve(Fcn& fcn, double* x, double xtol, int maxfev, double factor) {
  static_assert(N >= 1 && N <= 2);
  constexpr double p1 = 0.1, p5 = 0.5, p001 = 0.001, p0001 = 0.0001;
  constexpr int kPacked = N * (N + 1) / 2;
  double fvec[N], diag[N], fjac[N * N], r[kPacked], qtf[N];
  double wa1[N], wa2[N], wa3[N], wa4[N];
  Result res;
  const double eps = std::sqrt(max_of(0.0, kEpsilon));

  fcn(static_cast<const double*>(x), fvec);
  res.evaluations = 1;
  double fnorm = norm<N>(fvec);
  constexpr int msum = N;  // ml + mu + 1 = 2N - 1 >= N: the dense difference Jacobian
  int iter = 1, ncsuc = 0, ncfail = 0, nslow1 = 0, nslow2 = 0;
  double xnorm = 0, delta = 0;

  for (;;) {
    bool jeval = true;
    for (int j = 0; j < N; ++j) {
      const double temp = x[j];
      double h = eps * std::fabs(temp);
      if (h == 0) h = eps;
      x[j] = temp + h;
      fcn(static_cast<const double*>(x), wa1);
      x[j] = temp;
      for (int i = 0; i < N; ++i) fjac[i + j * N] = (wa1[i] - fvec[i]) / h;
    }
    res.evaluations += msum;

    qr_factor<N>(fjac, wa1, wa2);
    if (iter == 1) {
      for (int j = 0; j < N; ++j) {
        diag[j] = wa2[j];
        if (wa2[j] == 0) diag[j] = 1;
      }
      for (int j = 0; j < N; ++j) wa3[j] = diag[j] * x[j];
      xnorm = norm<N>(wa3);
      delta = factor * xnorm;
      if (delta == 0) delta = factor;
    }
    for (int i = 0; i < N; ++i) qtf[i] = fvec[i];
    for (int j = 0; j < N; ++j) {
      if (fjac[j + j * N] != 0) {
        double sum = 0;
        for (int i = j; i < N; ++i) sum += fjac[i + j * N] * qtf[i];
        const double temp = -sum / fjac[j + j * N];
        for (int i = j; i < N; ++i) qtf[i] += fjac[i + j * N] * temp;
      }
    }
    for (int j = 0; j < N; ++j) {
      int l = j;
      for (int i = 0; i < j; ++i) {
        r[l] = fjac[i + j * N];
        l = l + N - i - 1;
      }
      r[l] = wa1[j];
    }
    q_form<N>(fjac, wa1);
    for (int j = 0; j < N; ++j) diag[j] = max_of(diag[j], wa2[j]);

    for (;;) {
      dogleg<N>(r, diag, qtf, delta, wa1, wa2, wa3);
      for (int j = 0; j < N; ++j) {
        wa1[j] = -wa1[j];
        wa2[j] = x[j] + wa1[j];
        wa3[j] = diag[j] * wa1[j];
      }
      const double pnorm = norm<N>(wa3);
      if (iter == 1) delta = min_of(delta, pnorm);
      fcn(static_cast<const double*>(wa2), wa4);
      ++res.evaluations;
      const double fnorm1 = norm<N>(wa4);
      double actred = -1;
      if (fnorm1 < fnorm) {
        const double d = fnorm1 / fnorm;
        actred = 1 - d * d;
      }
      int l = 0;
      for (int i = 0; i < N; ++i) {
        double sum = 0;
        for (int j = i; j < N; ++j) {
          sum += r[l] * wa1[j];
          ++l;
        }
        wa3[i] = qtf[i] + sum;
      }
      const double temp = norm<N>(wa3);
      double prered = 0;
      if (temp < fnorm) {
        const double d = temp / fnorm;
        prered = 1 - d * d;
      }
      double ratio = 0;
      if (prered > 0) ratio = actred / prered;

      if (ratio < p1) {
        ncsuc = 0;
        ++ncfail;
        delta = p5 * delta;
      } else {
        ncfail = 0;
        ++ncsuc;
        if (ratio >= p5 || ncsuc > 1) delta = max_of(delta, pnorm / p5);
        if (std::fabs(ratio - 1) <= p1) delta = pnorm / p5;
      }
      if (ratio >= p0001) {
        for (int j = 0; j < N; ++j) {
          x[j] = wa2[j];
          wa2[j] = diag[j] * x[j];
          fvec[j] = wa4[j];
        }
        xnorm = norm<N>(wa2);
        fnorm = fnorm1;
        ++iter;
      }
      ++nslow1;
      if (actred >= p001) nslow1 = 0;
      if (jeval) ++nslow2;
      if (actred >= p1) nslow2 = 0;

      if (delta <= xtol * xnorm || fnorm == 0) res.info = 1;
      if (res.info != 0) return res;
      if (res.evaluations >= maxfev) res.info = 2;
      if (p1 * max_of(p1 * delta, pnorm) <= kEpsilon * xnorm) res.info = 3;
      if (nslow2 == 5) res.info = 4;
      if (nslow1 == 10) res.info = 5;
      if (res.info != 0) return res;
      if (ncfail == 2) break;  // a new Jacobian

      // Broyden's rank-one update of the factored Jacobian and of qtf.
      for (int j = 0; j < N; ++j) {
        double sum = 0;
        for (int i = 0; i < N; ++i) sum += fjac[i + j * N] * wa4[i];
        wa2[j] = (sum - wa3[j]) / pnorm;
        wa1[j] = diag[j] * (diag[j] * wa1[j] / pnorm);
        if (ratio >= p0001) qtf[j] = sum;
      }
      rank_one_update<N>(r, wa1, wa2, wa3);
      apply_rotations<N>(N, fjac, N, wa2, wa3);
      apply_rotations<N>(1, qtf, 1, wa2, wa3);
      jeval = false;
    }
  }
}

}  // namespace velmora::hybrid
