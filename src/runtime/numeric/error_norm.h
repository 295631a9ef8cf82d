#pragma once
// Error weights and the weighted maximum norm: a scaled error of 1 is exactly at tolerance.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace rt {

// The weight of a component of magnitude `size`: max(absTol, relTol * size).
inline double errorWeight(double size, double relTol, double absTol) {
  return std::max(absTol, relTol * size);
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

// max_i |e_i| / w_i. NaN in e or w gives NaN, which callers treat as a failure.
inline double weightedMaxNorm(const std::vector<double>& e, const std::vector<double>& w) {
  double norm = 0.0;
  bool nan = false;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const double r = std::abs(e[i]) / w[i];
    norm = r > norm ? r : norm;
    nan |= r != r;
  }
  return nan ? std::numeric_limits<double>::quiet_NaN() : norm;
}

// max_i |e_i| / max(absTol, relTol max(|ya_i|, |yb_i|)). NaN or Inf in e gives a non-finite
// result, which callers must treat as a rejected step.
inline double errorNorm(const std::vector<double>& e, const std::vector<double>& ya,
                        const std::vector<double>& yb, double relTol, double absTol) {
  double err = 0.0;
  bool nan = false;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const double w = errorWeight(std::max(std::abs(ya[i]), std::abs(yb[i])), relTol, absTol);
    const double r = std::abs(e[i]) / w;
    err = r > err ? r : err;
    nan |= r != r;
  }
  return nan ? std::numeric_limits<double>::quiet_NaN() : err;
}

}  // namespace rt
