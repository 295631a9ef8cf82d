#include "runtime/ode/backward_differences.h"

#include <array>
#include <cstddef>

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

void rescaleDifferences(std::vector<Vec>& dif, int k, double r) {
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
  const std::size_t n = dif[1].size();
  std::array<double, kMax + 1> old{};
  for (std::size_t i = 0; i < n; ++i) {
    for (int j = 1; j <= k; ++j) old[j] = dif[j][i];
    for (int m = 1; m <= k; ++m) {
      double s = 0.0;
      for (int j = 1; j <= k; ++j) s += old[j] * T[j][m];
      dif[m][i] = s;
    }
  }
}

void evalDifferences(const Vec& yn, const std::vector<Vec>& dif, int k, double s, Vec& out) {
  const std::size_t n = yn.size();
  out = yn;
  double basis = 1.0;
  for (int j = 1; j <= k; ++j) {
    basis *= (s + j - 1) / j;
    for (std::size_t i = 0; i < n; ++i) out[i] += basis * dif[j][i];
  }
}

}  // namespace rt::ode
