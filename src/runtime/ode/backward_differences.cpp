#include "runtime/ode/backward_differences.h"

#include <array>
#include <cstddef>

#include "runtime/linalg/lanes.h"
#include "runtime/linalg/vector_clones.h"

namespace rt::ode {

namespace {

constexpr int kMax = 8;

}  // namespace

RT_VECTOR_CLONES void rescaleDifferences(DifferenceTable& dif, int k, double r) {
  if (k <= 0 || r == 1.0) return;
  // value[l][j]: the j-th basis term s (s + 1) ... (s + j - 1) / j! at the new grid point
  // t_n - l r h, s = -l r, each from the one before it.
  std::array<std::array<double, kMax + 1>, kMax + 1> value{};
  for (int l = 0; l <= k; ++l) {
    const double s = -l * r;
    double v = 1.0;
    for (int j = 1; j <= k; ++j) {
      v *= (s + (j - 1)) / j;
      value[l][j] = v;
    }
  }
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
  // every component, in one pass over blocks of components (see lanes.h) that reads a block's old
  // differences before it writes the new ones.
  const std::size_t n = dif.n();
  double* const nabla = dif[0];
  lanes::forLanes(n, [&]<class V>(std::size_t i) {
    std::array<V, kMax + 1> old;
    for (int j = 1; j <= k; ++j) old[j] = lanes::load<V>(nabla + j * n + i);
    for (int m = 1; m <= k; ++m) {
      V sum = V{} + 0.0;
      for (int j = 1; j <= k; ++j) sum += old[j] * T[j][m];
      lanes::store(nabla + m * n + i, sum);
    }
  });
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
