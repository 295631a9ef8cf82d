#pragma once
// Tests for values that are not finite (NaN or infinite), which every solver treats as a failed
// trial rather than a result.
#include <cmath>
#include <cstddef>
#include <vector>

#include "runtime/linalg/dense_matrix.h"
#include "runtime/linalg/lanes.h"

namespace rt {

// One pass without early exit, kLanes values at a time: x - x is 0 for a finite x and NaN for
// an infinite or a NaN one, so a sum of the differences, which are never infinite, is 0 exactly
// when every value is finite.
inline bool allFinite(const double* v, std::size_t n) {
  lanes::Lanes sum{};
  double single = 0.0;
  lanes::forLanes(n, [&]<class V>(std::size_t i) {
    const V x = lanes::load<V>(v + i);
    if constexpr (std::is_same_v<V, double>) single += x - x;
    else sum += x - x;
  });
  return single == 0.0 && !lanes::any(lanes::isNaN(sum));
}

inline bool allFinite(const std::vector<double>& v) { return allFinite(v.data(), v.size()); }

inline bool allFinite(const DenseMatrix& m) { return allFinite(m.a); }

// Index (1-based) of the first value of v that is not finite, or 0.
inline std::size_t firstNonFinite(const std::vector<double>& v) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!std::isfinite(v[i])) return i + 1;
  return 0;
}

}  // namespace rt
