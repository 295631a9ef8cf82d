#pragma once
// Weighted maximum norm of a local error estimate: an error of 1 is exactly at tolerance.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "runtime/ode/problem.h"

namespace rt::ode {

// max_i |e_i| / max(absTol, relTol * max(|ya_i|, |yb_i|)). NaN or Inf in e gives a non-finite
// result, which callers must treat as a rejected step.
inline double errorNorm(const Vec& e, const Vec& ya, const Vec& yb, double relTol, double absTol) {
  double err = 0.0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const double w = std::max(absTol, relTol * std::max(std::abs(ya[i]), std::abs(yb[i])));
    const double r = std::abs(e[i]) / w;
    if (!(r <= err)) err = r;  // also propagates NaN
  }
  return err;
}

}  // namespace rt::ode
