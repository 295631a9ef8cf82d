#pragma once
// Step-size helpers shared by the methods.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/ode/stepper.h"

namespace rt::ode {

// Smallest step magnitude that still changes the time t: 16 units in the last place of t.
inline double minStep(double t) {
  const double a = std::abs(t);
  // The next double above a finite a >= 0 has the next bit pattern (the largest finite one's
  // is infinity's), as std::nextafter toward infinity gives it.
  const double above = a < std::numeric_limits<double>::infinity()
                           ? std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) + 1)
                           : std::nextafter(a, std::numeric_limits<double>::infinity());
  return 16.0 * (above - a);
}

// Limits a step magnitude h (> 0) from t so that the step stays within hMax and does not pass
// tStop (tEnd or a breakpoint); a step that would leave less than 10% of itself before tStop
// is stretched to tStop, as long as that stays within hMax.
// Returns the new time; `last` tells whether it is tStop (then exactly tStop).
inline double stepTarget(double t, double& h, const StepControl& control, double tStop,
                         bool& last) {
  h = std::min(h, control.hMax);
  const double remaining = std::abs(tStop - t);
  // MaxStep is honoured up to the drift that rounding leaves in a time reached by many steps,
  // so that a span of whole MaxSteps does not end in a sliver of a step.
  last = 1.1 * h >= remaining && remaining <= control.hMax * (1.0 + 1e-9);
  if (last) {
    h = remaining;
    return tStop;
  }
  return t + control.direction * h;
}

// Standard starting-step estimate for a method of order p (one extra evaluation of f).
double initialStep(Problem& problem, const StepControl& control, const Vec& y0, const Vec& f0,
                   int order);

}  // namespace rt::ode
