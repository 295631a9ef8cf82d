// The simplified Newton iteration of the implicit one-step methods: a Jacobian that no longer
// fits the problem must not let a wrong iterate pass as converged, and one from a much shorter
// step is due again where the method asks for that.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/ode/newton_iteration.h"

namespace rt::ode {
namespace {

TEST(SimplifiedNewton, StaleJacobianCannotPassAWrongSolution) {
  double a = -1e4;  // f(t, y) = a y, with a changed behind the iteration's back
  Problem problem([&a](double, const Vec& y, Vec& dydt) { dydt[0] = a * y[0]; }, 1);
  StepControl control;
  control.relTol = 1e-3;
  control.absTol = 1e-6;
  SimplifiedNewton newton;
  newton.start(problem, control, NewtonSettings{});
  newton.formJacobian(0.0, {1.0});  // Y = psi + f(Y): iteration matrix 1 - J = 1 + 1e4
  const Vec psi = {1.0}, weight = {1.0};

  // With the Jacobian right, one solve converges at once to psi / (1 - a).
  Vec Y = {0.0};
  ASSERT_EQ(newton.solve(0.0, 1.0, psi, weight, Y), NewtonOutcome::Converged);
  EXPECT_NEAR(Y[0], 1.0 / (1.0 - a), 1e-9);

  // Now a = -1: the solution is 0.5, and from 1.5 the first correction is only 2e-4 while the
  // error is 1. The iteration has to notice that it hardly contracts.
  a = -1.0;
  Y = {1.5};
  EXPECT_EQ(newton.solve(0.0, 1.0, psi, weight, Y), NewtonOutcome::NotConverged);

  // A Jacobian formed anew fixes it.
  newton.matrix().nextPoint();
  newton.formJacobian(0.0, {1.0});
  Y = {1.5};
  ASSERT_EQ(newton.solve(0.0, 1.0, psi, weight, Y), NewtonOutcome::Converged);
  EXPECT_NEAR(Y[0], 0.5, 0.03);
}

TEST(SimplifiedNewton, JacobianIsDueAgainOnceTheStepOutgrowsItsFirstUse) {
  Problem problem([](double, const Vec& y, Vec& dydt) { dydt[0] = -y[0]; }, 1);
  StepControl control;
  control.relTol = 1e-3;
  control.absTol = 1e-6;
  for (const double growth : {0.0, 10.0}) {
    SimplifiedNewton newton;
    newton.start(problem, control, NewtonSettings{.jacobianStepGrowth = growth});
    newton.formJacobian(0.0, {1.0});
    Vec Y = {1.0};
    ASSERT_EQ(newton.solve(0.0, 0.01, {1.0}, {1.0}, Y), NewtonOutcome::Converged);
    EXPECT_FALSE(newton.jacobianDue(0.1)) << growth;  // tenfold: not beyond
    EXPECT_EQ(newton.jacobianDue(0.11), growth > 0) << growth;
    newton.formJacobian(0.0, {1.0});  // a new one is first used at the next c
    EXPECT_FALSE(newton.jacobianDue(1.0)) << growth;
  }
}

TEST(SimplifiedNewton, NonFiniteDerivativeIsReported) {
  Problem problem([](double, const Vec& y, Vec& dydt) { dydt[0] = std::log(y[0] - 2.0); }, 1);
  StepControl control;
  control.relTol = 1e-3;
  control.absTol = 1e-6;
  SimplifiedNewton newton;
  newton.start(problem, control, NewtonSettings{});
  newton.formJacobian(0.0, {3.0});
  Vec Y = {1.0};  // f is NaN here
  EXPECT_EQ(newton.solve(0.0, 0.1, {3.0}, {1.0}, Y), NewtonOutcome::NonFinite);
}

}  // namespace
}  // namespace rt::ode
