#pragma once
// A small non-linear, non-autonomous test system whose solution through any point is known,
// so that both global errors and the local errors of single steps can be measured.
#include <algorithm>
#include <cmath>

#include "runtime/ode/stepper.h"

namespace rt::ode::testing {

// y1' = y1 cos t, y2' = -y2^2, y3' = y4, y4' = -y3.
inline void knownRhs(double t, const Vec& y, Vec& dydt) {
  dydt[0] = y[0] * std::cos(t);
  dydt[1] = -y[1] * y[1];
  dydt[2] = y[3];
  dydt[3] = -y[2];
}

// The solution of knownRhs through (tp, yp), at t.
inline Vec knownSolution(double tp, const Vec& yp, double t) {
  const double d = t - tp;
  return {yp[0] * std::exp(std::sin(t) - std::sin(tp)), 1.0 / (1.0 / yp[1] + d),
          yp[2] * std::cos(d) + yp[3] * std::sin(d), -yp[2] * std::sin(d) + yp[3] * std::cos(d)};
}

inline const Vec kKnownStart = {1.0, 1.0, 0.0, 1.0};

// The solution through (0, kKnownStart), at t.
inline Vec knownFromStart(double t) { return knownSolution(0.0, kKnownStart, t); }

inline double maxAbsDiff(const Vec& a, const Vec& b) {
  double m = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

// The order shown by two errors of which the second is at half the step of the first.
inline double slope(double coarse, double fine) { return std::log2(coarse / fine); }

}  // namespace rt::ode::testing
