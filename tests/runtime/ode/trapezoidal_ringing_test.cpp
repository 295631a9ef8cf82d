// The trapezoidal rule leaves an error in a stiff component undamped: started off the slow
// solution of y' = lambda (y - cos t) - sin t with h lambda = -1e4, the plain rule keeps the
// initial offset, alternating in sign, at every step. "ode23t" takes the alternating part out
// of the stiff components of each new step value, so the offset dies within a few steps, and
// its error estimate then reports the small local error of the smooth solution.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "runtime/ode/methods.h"

namespace rt::ode {
namespace {

constexpr double kLambda = -1e6;

void slowCosine(double t, const Vec& y, Vec& dy) {
  dy[0] = kLambda * (y[0] - std::cos(t)) - std::sin(t);
}

TEST(TrapezoidalRinging, AnOffsetInAStiffComponentDiesAndLeavesTheEstimateSmall) {
  Problem problem(slowCosine, 1);
  StepControl control;
  control.tEnd = 1.0;
  control.hMax = 1.0;
  control.relTol = 1e-6;
  control.absTol = 1e-8;
  const Vec y0 = {1.0 + 1e-3};  // 1e-3 off the slow solution
  Vec f0(1);
  problem.eval(0.0, y0, f0);
  std::unique_ptr<Stepper> s = makeTrapezoidal();
  s->start(problem, control, y0, f0);
  constexpr double h = 0.01;
  double offset = 0, estimate = 0;
  for (int k = 1; k <= 20; ++k) {
    ASSERT_EQ(s->tryStep(k * h).outcome, TrialOutcome::Ok);
    estimate = std::abs(s->trialError()[0]);
    s->acceptTrial();
    offset = std::abs(s->y()[0] - std::cos(s->t()));
  }
  // The smooth solution's own local error h^3 / 12 |y'''| is below 1e-7 here.
  EXPECT_LT(offset, 1e-7);
  EXPECT_LT(estimate, 1e-7);
}

}  // namespace
}  // namespace rt::ode
