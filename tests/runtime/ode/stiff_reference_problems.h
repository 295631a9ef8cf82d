#pragma once
// Classic stiff problems with published reference values of their final states: Robertson's
// chemical kinetics at t = 40 and at t = 1e11 (where the fast reaction has long died out), and
// Van der Pol's oscillator with mu = 1000.
#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/ode/stepper.h"

namespace rt::ode::testing {

// Robertson's reaction system, y(0) = (1, 0, 0).
inline void robertson(double, const Vec& y, Vec& dydt) {
  dydt[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
  dydt[1] = 0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] * y[1];
  dydt[2] = 3e7 * y[1] * y[1];
}

// Van der Pol's equation x'' - mu (1 - x^2) x' + x = 0, mu = 1000, in the time s = t / mu with
// y2 = dx/ds: y1' = y2, y2' = mu^2 ((1 - y1^2) y2 - y1), from y(0) = (2, 0) to s = 2 (which is
// t = 2000, more than one period, two jumps). The reference belongs to exactly this start: from
// y2(0) = -0.66, say, the fast initial transient shifts the phase, and y1(2) by 3e-7.
inline void vanDerPolScaled(double, const Vec& y, Vec& dydt) {
  dydt[0] = y[1];
  dydt[1] = 1e6 * ((1.0 - y[0] * y[0]) * y[1] - y[0]);
}

struct ReferenceProblem {
  std::string name;
  Rhs f;
  double tEnd;
  Vec y0;
  Vec y;  // the reference state at tEnd
};

inline const ReferenceProblem kRobertson40 = {
    "Robertson_t40",
    robertson,
    40.0,
    {1.0, 0.0, 0.0},
    {0.7158270687193267, 9.185534764557e-06, 0.2841637457458}};
inline const ReferenceProblem kRobertson1e11 = {
    "Robertson_t1e11",
    robertson,
    1e11,
    {1.0, 0.0, 0.0},
    {0.2083340149701255e-07, 0.8333360770334713e-13, 0.9999999791665050}};
inline const ReferenceProblem kVanDerPol = {
    "VanDerPol", vanDerPolScaled, 2.0, {2.0, 0.0}, {1.706167732170483, -0.8928097010247975}};

// Largest error of y against the reference over the components, in units of
// relTol |y_ref| + absTol.
inline double errorInTolerances(const ReferenceProblem& p, const Vec& y, double relTol,
                                double absTol) {
  double worst = 0;
  for (std::size_t i = 0; i < p.y.size(); ++i)
    worst = std::max(worst, std::abs(y[i] - p.y[i]) / (relTol * std::abs(p.y[i]) + absTol));
  return worst;
}

}  // namespace rt::ode::testing
