#pragma once
// Error weights and the weighted maximum norm: a scaled error of 1 is exactly at tolerance.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/linalg/lanes.h"

namespace rt {

// The weight of a component of magnitude `size`: max(absTol, relTol * size).
inline double errorWeight(double size, double relTol, double absTol) {
  return std::max(absTol, relTol * size);
}

// errorWeight of the larger magnitude of a and b, on doubles or on lanes (runtime/linalg/lanes.h)
// with each lane's arithmetic that of a double.
template <class V>
inline V errorWeightOf(const V& a, const V& b, double relTol, double absTol) {
  return lanes::max(V{} + absTol, relTol * lanes::max(lanes::abs(a), lanes::abs(b)));
}

// w_i = max(absTol, relTol |y_i|).
inline void errorWeights(const std::vector<double>& y, double relTol, double absTol,
                         std::vector<double>& w) {
  w.resize(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) w[i] = errorWeight(std::abs(y[i]), relTol, absTol);
}

// w_i = max(absTol, relTol max(|ya_i|, |yb_i|)).
inline void errorWeights(const std::vector<double>& ya, const std::vector<double>& yb,
                         double relTol, double absTol, std::vector<double>& w) {
  w.resize(ya.size());
  for (std::size_t i = 0; i < ya.size(); ++i)
    w[i] = errorWeight(std::max(std::abs(ya[i]), std::abs(yb[i])), relTol, absTol);
}

// The magnitude below which a state counts as small: AbsTol / RelTol, the size at which the
// absolute and the relative tolerance weigh alike.
inline double typicalMagnitude(double relTol, double absTol) { return absTol / relTol; }

// The norms below take their maximum with lanes::MaxRatio (runtime/linalg/lanes.h), as do the
// loops that form several norms in one pass, one each.
// The two norms are compiled apart, so that their loops vectorise as wide as the processor
// allows (see runtime/linalg/vector_clones.h).
// max_i |e_i| / w_i. NaN in e or w gives NaN, which callers treat as a failure.
double weightedMaxNorm(const std::vector<double>& e, const std::vector<double>& w);

// max_i |e_i| / max(absTol, relTol max(|ya_i|, |yb_i|)). NaN or Inf in e gives a non-finite
// result, which callers must treat as a rejected step.
double errorNorm(const std::vector<double>& e, const std::vector<double>& ya,
                 const std::vector<double>& yb, double relTol, double absTol);

}  // namespace rt
