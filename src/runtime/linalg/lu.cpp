#include "runtime/linalg/lu.h"

#include <cmath>
#include <utility>

namespace rt {

bool LU::factor(const DenseMatrix& A) {
  n_ = A.rows;
  lu_ = A;
  piv_.resize(n_);
  invDiag_.resize(n_);
  for (std::size_t k = 0; k < n_; ++k) {
    std::size_t p = k;
    double best = std::abs(lu_(k, k));
    for (std::size_t i = k + 1; i < n_; ++i) {
      const double v = std::abs(lu_(i, k));
      if (v > best) {
        best = v;
        p = i;
      }
    }
    if (!(best > 0.0) || !std::isfinite(best)) return false;
    piv_[k] = p;
    if (p != k)
      for (std::size_t j = 0; j < n_; ++j) std::swap(lu_(k, j), lu_(p, j));
    const double inv = 1.0 / lu_(k, k);
    invDiag_[k] = inv;
    double* rowk = lu_.row(k);
    for (std::size_t i = k + 1; i < n_; ++i) {
      double* rowi = lu_.row(i);
      const double m = rowi[k] * inv;
      rowi[k] = m;
      if (m != 0.0)
        for (std::size_t j = k + 1; j < n_; ++j) rowi[j] -= m * rowk[j];
    }
  }
  return true;
}

void LU::solve(double* b) const {
  for (std::size_t k = 0; k < n_; ++k) {
    if (piv_[k] != k) std::swap(b[k], b[piv_[k]]);
    const double* rowk = lu_.row(k);
    double s = b[k];
    for (std::size_t j = 0; j < k; ++j) s -= rowk[j] * b[j];
    b[k] = s;
  }
  for (std::size_t k = n_; k-- > 0;) {
    const double* rowk = lu_.row(k);
    double s = b[k];
    for (std::size_t j = k + 1; j < n_; ++j) s -= rowk[j] * b[j];
    b[k] = s * invDiag_[k];
  }
}

}  // namespace rt
