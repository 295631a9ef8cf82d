/*
 * Picks a first step size by probing f once with a short explicit Euler step, whose change in
 * slope estimates the second derivative.
 */
#include "runtime/ode/step_size.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rt::ode {

double initialStep(Problem& problem, const StepControl& control, const Vec& y0, const Vec& f0,
                   int order) {
  const std::size_t n = y0.size();
  const double t0 = control.t0;
  auto scaled = [&](const Vec& v) {
    double m = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double w = std::max(control.absTol, control.relTol * std::abs(y0[i]));
      // A NaN ratio leaves m unchanged, because std::max keeps its first argument when the
      // comparison is false.
      m = std::max(m, std::abs(v[i]) / w);
    }
    return m;
  };
  const double d0 = scaled(y0);
  const double d1 = scaled(f0);
  double h0 = (d0 < 1e-5 || d1 < 1e-5) ? 1e-6 : 0.01 * d0 / d1;
  h0 = std::min(h0, control.hMax);
  h0 = std::max(h0, minStep(t0));

  Vec y1(n), f1(n), df(n);
  for (std::size_t i = 0; i < n; ++i) y1[i] = y0[i] + control.direction * h0 * f0[i];
  problem.eval(t0 + control.direction * h0, y1, f1);
  for (std::size_t i = 0; i < n; ++i) df[i] = f1[i] - f0[i];
  const double d2 = scaled(df) / h0;

  double h1;
  const double dm = std::max(d1, d2);
  if (!std::isfinite(dm)) {
    h1 = h0;
  } else if (dm <= 1e-15) {
    h1 = std::max(1e-6, h0 * 1e-3);
  } else {
    // With order 2 and dm = 10 this gives 0.001^(1/3) = 0.1.
    h1 = std::pow(0.01 / dm, 1.0 / (order + 1));
  }
  double h = std::min(100.0 * h0, h1);
  h = std::min(h, control.hMax);
  // The floor is applied after the cap, so it wins should hMax be smaller.
  return std::max(h, minStep(t0));
}

}  // namespace rt::ode
