#include "runtime/linalg/lu.h"

#include <cmath>
#include <utility>

#include "runtime/linalg/vector_clones.h"

namespace rt {

RT_VECTOR_CLONES bool LU::factor(const DenseMatrix& A) {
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
  keepNonzeros();
  return true;
}

// The off-diagonal nonzeros of each row, in column order: the factors of the solvers' iteration
// matrices are mostly zeros (a model whose states each act on a few others), and a
// substitution that visits only the nonzeros does a fraction of the work.
void LU::keepNonzeros() {
  start_.resize(n_ + 1);
  diagonal_.resize(n_);
  column_.resize(n_ * n_);
  value_.resize(n_ * n_);
  std::size_t* column = column_.data();
  double* value = value_.data();
  std::size_t q = 0;
  for (std::size_t k = 0; k < n_; ++k) {
    start_[k] = q;
    const double* rowk = lu_.row(k);
    for (std::size_t j = 0; j < k; ++j) {
      column[q] = j;
      value[q] = rowk[j];
      q += rowk[j] != 0.0;
    }
    diagonal_[k] = q;
    for (std::size_t j = k + 1; j < n_; ++j) {
      column[q] = j;
      value[q] = rowk[j];
      q += rowk[j] != 0.0;
    }
  }
  start_[n_] = q;
}

// Forward and back substitution. Every b[k] subtracts its terms in column order, as the dense
// dot product does; a term with a zero factor leaves the sum as it is (up to the sign of a zero
// sum), so the result is the dense one's. The row interchanges come first: those of later
// columns never touch the rows already passed.
void LU::solve(double* b) const {
  for (std::size_t k = 0; k < n_; ++k)
    if (piv_[k] != k) std::swap(b[k], b[piv_[k]]);
  const std::size_t* column = column_.data();
  const double* value = value_.data();
  for (std::size_t k = 0; k < n_; ++k) {
    double s = b[k];
    for (std::size_t q = start_[k]; q < diagonal_[k]; ++q) s -= value[q] * b[column[q]];
    b[k] = s;
  }
  for (std::size_t k = n_; k-- > 0;) {
    double s = b[k];
    for (std::size_t q = diagonal_[k]; q < start_[k + 1]; ++q) s -= value[q] * b[column[q]];
    b[k] = s * invDiag_[k];
  }
}

}  // namespace rt
