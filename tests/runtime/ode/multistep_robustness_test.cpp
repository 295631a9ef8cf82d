// "ode113" and "ode15s" where the data are not smooth or not finite: a switch in a forcing
// term at a step's end, derivatives that turn NaN, a solution that blows up, backward spans,
// and the reuse and renewal of the Jacobian by "ode15s".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "runtime/ode/integrate.h"
#include "runtime/ode/known_solution.h"
#include "runtime/ode/stiff_known_solution.h"

namespace rt::ode {
namespace {

using testing::kKnownStart;
using testing::knownRhs;
using testing::knownSolution;
using testing::maxAbsDiff;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string failureOf(const std::string& method, const Rhs& f, double t0, double tEnd,
                      const Vec& y0, const Options& o) {
  try {
    integrate(method, f, t0, tEnd, y0, o);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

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

// The derivative turns NaN past t = 1: the run ends there with a message that says so.
TEST_P(Multistep, NonFiniteDerivativeEndsTheRunWhereItStarts) {
  auto f = [](double t, const Vec& y, Vec& dydt) { dydt[0] = t > 1 ? kNaN : -y[0]; };
  Options o;
  o.MaxStep = 0.5;
  double lastOutput = 0;
  o.OutputFcn = [&](double t, const Vec& y, const std::string&) {
    EXPECT_TRUE(std::isfinite(y[0])) << "at t = " << t;
    lastOutput = t;
    return 0;
  };
  const std::string msg = failureOf(GetParam(), f, 0, 3, {1.0}, o);
  EXPECT_EQ(msg.rfind(GetParam() + ": at t = ", 0), 0u) << msg;
  EXPECT_NE(msg.find("the derivative was not finite"), std::string::npos) << msg;
  EXPECT_NEAR(std::stod(msg.substr(msg.find("t = ") + 4)), 1.0, 1e-12) << msg;
  EXPECT_LE(lastOutput, 1.0);
}

// NaN only where a too long trial step strays from the solution: those trials are rejected.
TEST_P(Multistep, TrialStepsWithNonFiniteDerivativesAreRetriedShorter) {
  auto f = [](double t, const Vec& y, Vec& dydt) {
    dydt[0] = std::abs(y[0] - std::exp(-t)) > 0.05 ? kNaN : -y[0];
  };
  Options o;
  o.RelTol = 0.5;
  o.AbsTol = 0.5;
  o.MaxStep = 8;
  const Result r = integrate(GetParam(), f, 0, 8, {1.0}, o);
  EXPECT_GT(r.stats.failedSteps, 0);
  for (std::size_t i = 0; i < r.t.size(); ++i)
    EXPECT_LE(std::abs(r.y[i][0] - std::exp(-r.t[i])), 0.05) << "t = " << r.t[i];
}

// y' = y^2 from y(0) = 1 blows up at t = 1.
TEST_P(Multistep, BlowUpEndsWithTooSmallAStep) {
  auto f = [](double, const Vec& y, Vec& dydt) { dydt[0] = y[0] * y[0]; };
  const std::string msg = failureOf(GetParam(), f, 0, 2, {1.0}, {});
  EXPECT_EQ(msg.rfind(GetParam() + ": at t = ", 0), 0u) << msg;
  // The numerical solution, with its global error, blows up a little early.
  EXPECT_NEAR(std::stod(msg.substr(msg.find("t = ") + 4)), 1.0, 0.02) << msg;
  EXPECT_NE(msg.find("smallest step"), std::string::npos) << msg;
}

TEST_P(Multistep, BackwardSpanMeetsTheTolerance) {
  Options o;
  o.RelTol = 1e-8;
  o.AbsTol = 1e-10;
  const Vec y2 = knownSolution(0.0, kKnownStart, 2.0);
  const Result r = integrate(GetParam(), knownRhs, 2.0, -0.5, y2, o);
  EXPECT_EQ(r.t.back(), -0.5);
  EXPECT_LT(maxAbsDiff(r.y.back(), knownSolution(2.0, y2, -0.5)), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Methods, Multistep, ::testing::Values("ode113", "ode15s"));

// A linear problem has one Jacobian for all time: it is formed once, and the iteration matrix
// is factored again only when the step size or the order changes.
TEST(Ndf15Jacobian, OneJacobianServesALinearProblem) {
  Options o;
  o.RelTol = 1e-6;
  o.AbsTol = 1e-6;
  const Result r =
      integrate("ode15s", testing::stiffRhs, 0.0, 10.0, testing::stiffSolution(0.0), o);
  EXPECT_EQ(r.stats.jacobianEvals, 1);
  EXPECT_EQ(r.stats.jacobianRhsEvals, 3);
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

}  // namespace
}  // namespace rt::ode
