#include "runtime/ode/backward_differences.h"
#include "runtime/linalg/vector_clones.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace rt::ode {

namespace {

constexpr int kMax = 8;

// s (s + 1) ... (s + j - 1) / j!
double newtonBasis(int j, double s) {
  double v = 1.0;
  for (int i = 0; i < j; ++i) v *= (s + i) / (i + 1);
  return v;
}

}  // namespace

RT_VECTOR_CLONES void rescaleDifferences(DifferenceTable& dif, int k, double r) {
  if (k <= 0 || r == 1.0) return;
  // value[l][j]: the j-th basis term at the new grid point t_n - l r h.
  std::array<std::array<double, kMax + 1>, kMax + 1> value{};
  for (int l = 0; l <= k; ++l)
    for (int j = 1; j <= k; ++j) value[l][j] = newtonBasis(j, -l * r);
  // T[j][m]: weight of old nabla^j in new nabla^m = sum_l (-1)^l C(m, l) P(t_n - l r h); the
  // y_n term drops out of every difference.
  std::array<std::array<double, kMax + 1>, kMax + 1> T{};
  for (int m = 1; m <= k; ++m) {
    double binom = 1.0;  // C(m, l) * (-1)^l
    for (int l = 0; l <= m; ++l) {
      for (int j = 1; j <= k; ++j) T[j][m] += binom * value[l][j];
      binom = -binom * (m - l) / (l + 1);
    }
  }
  // new nabla^m = 0.0 + old nabla^1 T[1][m] + ... + old nabla^k T[k][m], added in this order for
  // every component, one pass over the components per term (vector code).
  const std::size_t n = dif.n();
  thread_local std::vector<double> old;
  old.resize(static_cast<std::size_t>(k) * n);
  std::copy(dif[1], dif[k + 1], old.begin());
  for (int m = 1; m <= k; ++m) {
    double* __restrict out = dif[m];
    std::fill_n(out, n, 0.0);
    for (int j = 1; j <= k; ++j) {
      const double* __restrict oj = old.data() + static_cast<std::size_t>(j - 1) * n;
      const double w = T[j][m];
      for (std::size_t i = 0; i < n; ++i) out[i] += oj[i] * w;
    }
  }
}

void evalDifferences(const Vec& yn, const DifferenceTable& dif, int k, double s, Vec& out) {
  const std::size_t n = yn.size();
  out = yn;
  double basis = 1.0;
  for (int j = 1; j <= k; ++j) {
    basis *= (s + j - 1) / j;
    const double* d = dif[j];
    for (std::size_t i = 0; i < n; ++i) out[i] += basis * d[i];
  }
}

}  // namespace rt::ode
