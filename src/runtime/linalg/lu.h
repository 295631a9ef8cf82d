#pragma once
// LU factorisation with partial pivoting of a square dense matrix.
#include <cstddef>
#include <vector>

#include "runtime/linalg/dense_matrix.h"

namespace rt {

class LU {
 public:
  // Factors A; returns false when A is singular to working precision (a zero or non-finite
  // pivot). The factors are then unusable.
  bool factor(const DenseMatrix& A);
  // Solves A x = b in place (b has size n).
  void solve(double* b) const;
  void solve(std::vector<double>& b) const { solve(b.data()); }
  std::size_t size() const { return n_; }

 private:
  std::size_t n_ = 0;
  DenseMatrix lu_;
  std::vector<std::size_t> piv_;
  void keepNonzeros();

  std::vector<double> invDiag_;  // reciprocal pivots: back substitution multiplies
  // The off-diagonal nonzeros of the factors by rows: row k's are start_[k] .. start_[k+1] - 1
  // of column_/value_, those of L before diagonal_[k], those of U from it.
  std::vector<std::size_t> start_, diagonal_, column_;
  std::vector<double> value_;
};

}  // namespace rt
