#pragma once
// Backward differences of a solution on an equally spaced grid, and the polynomial they define.
//
// With nabla^j y_n the j-th backward difference at spacing h, the polynomial through
// y_n, y_{n-1}, ..., y_{n-k} is
//   P(t_n + s h) = y_n + sum_{j=1}^{k} nabla^j y_n * s (s + 1) ... (s + j - 1) / j!.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "runtime/ode/stepper.h"

namespace rt::ode {

// The differences nabla^j y_n, j = 0 .. rows - 1, of n components each, in one block of memory
// (row j at j n), so that the passes over all of them stay in one stretch of cache.
class DifferenceTable {
 public:
  void assign(int rows, std::size_t n) {
    n_ = n;
    a_.assign(static_cast<std::size_t>(rows) * n, 0.0);
  }
  std::size_t n() const { return n_; }
  double* operator[](int j) { return a_.data() + static_cast<std::size_t>(j) * n_; }
  const double* operator[](int j) const { return a_.data() + static_cast<std::size_t>(j) * n_; }
  // Rows from .. to - 1 become zeros.
  void clear(int from, int to) { std::fill((*this)[from], (*this)[to], 0.0); }

 private:
  std::size_t n_ = 0;
  std::vector<double> a_;
};

// dif[j] holds nabla^j y_n for j = 1..k, k <= 8 (dif[0] is not used). Replaces them by the
// backward differences of the same polynomial at spacing r * h, that is, of its values at
// t_n - l r h, l = 0..k.
void rescaleDifferences(DifferenceTable& dif, int k, double r);

// P(t_n + s h) from yn and dif[1..k].
void evalDifferences(const Vec& yn, const DifferenceTable& dif, int k, double s, Vec& out);

}  // namespace rt::ode
