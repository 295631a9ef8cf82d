// After a fast transition of a relaxation oscillation the step grows by orders of magnitude;
// a Jacobian kept from inside the transition must not let ode15s drift off the slow solution
// (at loose tolerances it used to skip whole half-periods of Van der Pol's oscillator).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/ode/integrate.h"

namespace {

using rt::ode::Vec;

// Van der Pol with mu = 1000 in the scaled time of Hairer and Wanner: y1 jumps between +-2
// about every 0.807 time units.
void vanDerPol(double, const Vec& y, Vec& dydt) {
  dydt[0] = y[1];
  dydt[1] = 1e6 * ((1.0 - y[0] * y[0]) * y[1] - y[0]);
}

// Times at which y1 changes sign, from the method's continuous solution between steps.
std::vector<double> signChanges(const char* method, double tol) {
  rt::ode::Options o;
  o.RelTol = tol;
  o.AbsTol = tol;
  o.MaxStep = 1.0;
  const auto r = rt::ode::integrate(method, vanDerPol, 0, 3.0, {2.0, 0.0}, o);
  std::vector<double> times;
  for (std::size_t i = 1; i < r.t.size(); ++i)
    if ((r.y[i - 1][0] > 0) != (r.y[i][0] > 0)) times.push_back(r.t[i]);
  return times;
}

TEST(Ndf15SlowManifold, KeepsThePhaseOfARelaxationOscillationAtLooseTolerances) {
  const std::vector<double> tight = signChanges("ode23tb", 1e-8);
  ASSERT_EQ(tight.size(), 3u);  // near 0.807, 1.614 and 2.421
  for (double tol : {1e-2, 3e-3, 1e-3, 1e-4}) {
    const std::vector<double> loose = signChanges("ode15s", tol);
    ASSERT_EQ(loose.size(), tight.size()) << "RelTol " << tol;
    for (std::size_t i = 0; i < tight.size(); ++i)
      EXPECT_NEAR(loose[i], tight[i], 0.05 * tight[i]) << "RelTol " << tol << ", change " << i;
  }
}

}  // namespace
