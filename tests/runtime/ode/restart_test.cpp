// The restart hook of every method: after restart(t, y) a stepper goes on as one started
// afresh at (t, y) would, with a fresh derivative, no first-same-as-last stage, history or
// iteration matrix left over, and the step size it chose after its last accepted step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/ode/known_solution.h"
#include "runtime/ode/methods.h"

namespace rt::ode {
namespace {

using namespace rt::ode::testing;

constexpr double kTEnd = 3.0;

// A stepper on knownRhs from (t0, y0) to kTEnd, with its own problem.
struct Integration {
  Problem problem{knownRhs, 4};
  std::unique_ptr<Stepper> stepper;

  Integration(std::string_view method, double t0, const Vec& y0, double hMax, double tol) {
    StepControl control;
    control.t0 = t0;
    control.tEnd = kTEnd;
    control.hMax = hMax;
    control.relTol = tol;
    control.absTol = tol;
    Vec f0;
    problem.eval(t0, y0, f0);
    stepper = makeStepper(method);
    stepper->start(problem, control, y0, f0);
  }
  void stepTo(double t) {
    while (stepper->t() < t) ASSERT_EQ(stepper->step(), StepStatus::Ok);
  }
};

// Somewhere else than on the solution: a jump of every state.
Vec jumped(const Vec& y) { return {2.0 * y[0], 0.5 * y[1], y[2] + 0.3, y[3] - 0.2}; }

class Restart : public ::testing::TestWithParam<std::string_view> {};

// Methods that keep their Jacobian over a restart (the others form one at the new point).
bool keepsJacobian(std::string_view method) { return method == "ode15s" || method == "ode23tb"; }

TEST_P(Restart, EvaluatesTheNewPointOnceAndMakesItTheCurrentOne) {
  Integration run(GetParam(), 0.0, kKnownStart, 0.05, 1e-6);
  run.stepTo(1.0);
  const double t = run.stepper->t();
  const Vec y = jumped(run.stepper->y());
  const Stats before = run.problem.stats;
  run.stepper->restart(t, y);
  const Stats& after = run.problem.stats;
  // One evaluation of f itself; ode23t also forms a Jacobian and df/dt there.
  EXPECT_EQ((after.rhsEvals - after.jacobianRhsEvals) - (before.rhsEvals - before.jacobianRhsEvals),
            1);
  EXPECT_EQ(after.steps, before.steps);
  EXPECT_EQ(after.failedSteps, before.failedSteps);
  EXPECT_EQ(run.stepper->t(), t);
  EXPECT_EQ(run.stepper->tPrev(), t);
  EXPECT_EQ(run.stepper->y(), y);
}

// With MaxStep below every step the tolerance allows, a fresh start and a restart take the
// same steps: what the restarted stepper computes then depends on nothing from before the
// restart. A kept Jacobian, from before the jump, changes the result of the Newton iterations
// only within their tolerance.
TEST_P(Restart, GoesOnAsAFreshStartFromThePoint) {
  constexpr double kHMax = 1e-3;
  Integration restarted(GetParam(), 0.0, kKnownStart, kHMax, 1e-3);
  restarted.stepTo(1.0);
  const double tr = restarted.stepper->t();
  const Vec yr = jumped(restarted.stepper->y());
  restarted.stepper->restart(tr, yr);
  Integration fresh(GetParam(), tr, yr, kHMax, 1e-3);
  for (int k = 0; k < 40; ++k) {
    ASSERT_EQ(restarted.stepper->step(), StepStatus::Ok);
    ASSERT_EQ(fresh.stepper->step(), StepStatus::Ok);
    ASSERT_EQ(restarted.stepper->t(), fresh.stepper->t()) << "step " << k;
    EXPECT_LT(maxAbsDiff(restarted.stepper->y(), fresh.stepper->y()),
              keepsJacobian(GetParam()) ? 1e-7 : 1e-14)
        << "step " << k;
  }
  EXPECT_EQ(restarted.problem.stats.failedSteps, 0);
}

// Without the cap, the run after the restart follows the solution through the new point.
TEST_P(Restart, FollowsTheSolutionThroughTheNewPoint) {
  Integration run(GetParam(), 0.0, kKnownStart, kTEnd, 1e-7);
  run.stepTo(1.0);
  const double tr = run.stepper->t();
  const Vec yr = jumped(run.stepper->y());
  run.stepper->restart(tr, yr);
  run.stepTo(kTEnd);
  EXPECT_EQ(run.stepper->t(), kTEnd);
  const bool secondOrder =
      GetParam() == "ode23s" || GetParam() == "ode23t" || GetParam() == "ode23tb";
  EXPECT_LT(maxAbsDiff(run.stepper->y(), knownSolution(tr, yr, kTEnd)), secondOrder ? 1e-4 : 1e-5);
}

TEST_P(Restart, OutsideTheRestOfTheSpanIsRefused) {
  Integration run(GetParam(), 0.0, kKnownStart, 0.05, 1e-6);
  run.stepTo(1.0);
  EXPECT_THROW(run.stepper->restart(kTEnd + 0.5, run.stepper->y()), std::invalid_argument);
  EXPECT_THROW(run.stepper->restart(0.5, run.stepper->y()), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(AllMethods, Restart, ::testing::ValuesIn(methodNames()),
                         [](const ::testing::TestParamInfo<std::string_view>& info) {
                           return std::string(info.param);
                         });

class ImplicitRestart : public Restart {};

TEST_P(ImplicitRestart, FactorsTheIterationMatrixAgain) {
  Integration run(GetParam(), 0.0, kKnownStart, 0.05, 1e-6);
  run.stepTo(1.0);
  const long lu = run.problem.stats.luDecompositions;
  ASSERT_GT(lu, 0);
  run.stepper->restart(run.stepper->t(), run.stepper->y());
  ASSERT_EQ(run.stepper->step(), StepStatus::Ok);
  EXPECT_GT(run.problem.stats.luDecompositions, lu);
}

INSTANTIATE_TEST_SUITE_P(ImplicitMethods, ImplicitRestart,
                         ::testing::Values("ode15s", "ode23s", "ode23t", "ode23tb"),
                         [](const ::testing::TestParamInfo<std::string_view>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace rt::ode
