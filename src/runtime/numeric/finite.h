#pragma once
// Tests for values that are not finite (NaN or infinite), which every solver treats as a failed
// trial rather than a result.
#include <cmath>
#include <cstddef>
#include <vector>

#include "runtime/linalg/dense_matrix.h"

namespace rt {

// True when none of the n values from v is NaN or infinite (one pass without early exit).
bool allFinite(const double* v, std::size_t n);

inline bool allFinite(const std::vector<double>& v) { return allFinite(v.data(), v.size()); }

inline bool allFinite(const DenseMatrix& m) { return allFinite(m.a); }

// Index (1-based) of the first value of v that is not finite, or 0.
inline std::size_t firstNonFinite(const std::vector<double>& v) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!std::isfinite(v[i])) return i + 1;
  return 0;
}

}  // namespace rt
