// "ode113" and "ode15s" where the data are not smooth: a switch in a forcing term at a step's
// end, and the reuse and renewal of the Jacobian by "ode15s". (Derivatives that turn NaN, a
// solution that blows up and backward spans are in the driver's tests of every method.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/ode/integrate.h"
#include "runtime/ode/stiff_known_solution.h"

namespace rt::ode {
namespace {

class Multistep : public ::testing::TestWithParam<std::string> {};

// y1' = a (s(t) - y1) with s switching from 0 to 1 at tSwitch, like a light schedule, next to a
// smooth y2' = a y2 cos(a t) that keeps the order high. MaxStep divides tSwitch, so that step
// ends can fall on the switch, where the derivative already has its new value; the high-order
// estimates alone would let such steps through with many times the tolerance.
struct SwitchCase {
  double rate, tSwitch, maxStep;
};

TEST_P(Multistep, SwitchInTheForcingStaysWithinTolerance) {
  for (const SwitchCase c : {SwitchCase{0.1, 12.0, 1.0}, SwitchCase{1.0, 4.0, 0.125}}) {
    auto f = [c](double t, const Vec& y, Vec& dydt) {
      dydt[0] = c.rate * ((t >= c.tSwitch ? 1.0 : 0.0) - y[0]);
      dydt[1] = c.rate * y[1] * std::cos(c.rate * t);
    };
    auto exact = [c](double t) {
      const double atSwitch = std::exp(-c.rate * c.tSwitch);
      return t < c.tSwitch ? std::exp(-c.rate * t)
                           : 1 + (atSwitch - 1) * std::exp(-c.rate * (t - c.tSwitch));
    };
    for (double tol : {1e-4, 1e-6, 1e-8}) {
      Options o;
      o.RelTol = tol;
      o.AbsTol = tol;
      o.MaxStep = c.maxStep;
      double worst = 0;
      o.OutputFcn = [&](double t, const Vec& y, const std::string& flag) {
        if (flag.empty()) worst = std::max(worst, std::abs(y[0] - exact(t)) / tol);
        return 0;
      };
      integrate(GetParam(), f, 0.0, 2 * c.tSwitch, {1.0, 1.0}, o);
      EXPECT_LT(worst, 15.0) << "rate " << c.rate << ", tol " << tol;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, Multistep, ::testing::Values("ode113", "ode15s"));

// A linear problem has one Jacobian for all time: Newton never fails, so a Jacobian is formed
// only at the start and each time the step has grown tenfold since the last one (a Jacobian
// from a much shorter step may belong to a transient that is over), each at the last accepted
// point (n + 1 evaluations: f there first); the iteration matrix is factored again only when
// the step size or the order changes.
TEST(Ndf15Jacobian, OneJacobianServesALinearProblemUntilTheStepGrowsTenfold) {
  Options o;
  o.RelTol = 1e-6;
  o.AbsTol = 1e-6;
  const Result r =
      integrate("ode15s", testing::stiffRhs, 0.0, 10.0, testing::stiffSolution(0.0), o);
  const double hFirst = r.t[1] - r.t[0];
  double hLargest = hFirst;
  for (std::size_t i = 1; i < r.t.size(); ++i) hLargest = std::max(hLargest, r.t[i] - r.t[i - 1]);
  const long tenfolds = static_cast<long>(std::floor(std::log10(hLargest / hFirst)));
  EXPECT_GE(r.stats.jacobianEvals, 1);
  EXPECT_LE(r.stats.jacobianEvals, 1 + tenfolds);
  EXPECT_EQ(r.stats.jacobianRhsEvals, 4 * r.stats.jacobianEvals);
  EXPECT_LT(r.stats.luDecompositions, r.stats.steps / 2);
}

// y' = -lambda(t) (y - cos t) - sin t has the solution cos t for any lambda; lambda jumps from
// 1 to 1e6 at t = 5, so the Jacobian formed before the jump stalls Newton's iteration after it.
// A fresh one is formed and the run goes on with steps that the smooth solution allows.
TEST(Ndf15Jacobian, IsRenewedWhenTheIterationFailsWithAStaleOne) {
  auto f = [](double t, const Vec& y, Vec& dydt) {
    const double lambda = t < 5 ? 1.0 : 1e6;
    dydt[0] = -lambda * (y[0] - std::cos(t)) - std::sin(t);
  };
  Options o;
  o.RelTol = 1e-6;
  o.AbsTol = 1e-8;
  const Result r = integrate("ode15s", f, 0.0, 10.0, {1.0}, o);
  EXPECT_GE(r.stats.jacobianEvals, 2);
  EXPECT_LT(r.stats.steps, 300);
  for (std::size_t i = 0; i < r.t.size(); ++i)
    EXPECT_NEAR(r.y[i][0], std::cos(r.t[i]), 1e-5) << "t = " << r.t[i];
}

// A switch every 2 time units drives a fast state toward 0 or 1 and a slow one after it; between
// the switches the solution settles and the steps grow long. At each switch the run restarts
// at order 1, and the step it starts with is the one order 1 can take with the new derivative,
// not the long one from before (with that, order 1 alone was rejected 4 to 5 times at each
// switch, 64 rejections in all; now 20, all at higher orders as the steps grow).
TEST(Ndf15Restart, StartsEachStretchWithAStepOrderOneCanTake) {
  auto f = [](double t, const Vec& y, Vec& dydt) {
    const double light = static_cast<long>(t / 2.0) % 2 == 0 ? 1.0 : 0.0;
    dydt[0] = -50.0 * (y[0] - light);
    dydt[1] = y[0] - y[1];
  };
  Options o;
  o.RelTol = 1e-6;
  o.AbsTol = 1e-8;
  for (double t = 2.0; t < 19.0; t += 2.0) o.Breakpoints.push_back(t);
  const Result r = integrate("ode15s", f, 0.0, 19.0, {0.0, 0.0}, o);
  EXPECT_LE(r.stats.failedSteps, 30);
  // The last stretch is dark: the fast state has gone to 0 by its end.
  EXPECT_NEAR(r.y.back()[0], 0.0, 1e-8);
}

}  // namespace
}  // namespace rt::ode
