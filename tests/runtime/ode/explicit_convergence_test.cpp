// Orders of convergence of "ode45" and "ode23" and of their continuous solutions, measured
// through the public driver: with tolerances so loose that no step is ever rejected, every
// step after the first few is MaxStep long, and halving MaxStep shows the order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/ode/integrate.h"
#include "runtime/ode/known_solution.h"

namespace rt::ode {
namespace {

using namespace rt::ode::testing;

constexpr double kSpan = 2.0;

struct Errors {
  double global = 0;        // at the end of the span
  double refineGlobal = 0;  // largest over the Refine points inside the steps
  // Mean over the MaxStep-long steps of the error of the continuous solution at the middle
  // of the step, against the solution through the step's own start point.
  double localMid = 0;
};

Errors fixedStepErrors(const std::string& method, double h) {
  Options o;
  o.RelTol = 1e10;
  o.AbsTol = 1e10;
  o.MaxStep = h;
  o.Refine = 3;
  Errors e;
  int fullSteps = 0;
  Vec yp, yq;
  o.onStep = [&](const Stepper& s) {
    if (s.t() - s.tPrev() != h) return;
    ++fullSteps;
    // The continuous solution starts at the step's start point, so this recovers it.
    s.interpolate(s.tPrev(), yp);
    const double tm = 0.5 * (s.tPrev() + s.t());
    s.interpolate(tm, yq);
    e.localMid += maxAbsDiff(yq, knownSolution(s.tPrev(), yp, tm));
  };
  const Result r = integrate(method, knownRhs, 0.0, kSpan, kKnownStart, o);
  EXPECT_EQ(r.stats.failedSteps, 0);
  EXPECT_GT(fullSteps, 0.9 * kSpan / h);
  e.localMid /= fullSteps;
  for (std::size_t i = 0; i < r.t.size(); ++i)
    if (i % 3 != 0)
      e.refineGlobal = std::max(e.refineGlobal, maxAbsDiff(r.y[i], knownFromStart(r.t[i])));
  e.global = maxAbsDiff(r.y.back(), knownFromStart(kSpan));
  return e;
}

struct OrderCase {
  std::string method;
  std::vector<double> steps;  // halving
  double order;               // of the method (global error)
  double denseOrder;          // of the continuous solution
};

class ExplicitOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ExplicitOrder, ErrorsShrinkWithTheMethodsOrders) {
  const OrderCase& c = GetParam();
  std::vector<Errors> errs;
  for (double h : c.steps) errs.push_back(fixedStepErrors(c.method, h));
  for (std::size_t i = 1; i < errs.size(); ++i) {
    SCOPED_TRACE("MaxStep " + std::to_string(c.steps[i]));
    const Errors &a = errs[i - 1], &b = errs[i];
    EXPECT_NEAR(slope(a.global, b.global), c.order, 0.3);
    EXPECT_NEAR(slope(a.refineGlobal, b.refineGlobal), c.order, 0.3);
    // The local error of a continuous solution of order q behaves like h^(q+1).
    EXPECT_NEAR(slope(a.localMid, b.localMid), c.denseOrder + 1, 0.3);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, ExplicitOrder,
                         ::testing::Values(OrderCase{"ode45", {1.0 / 16, 1.0 / 32, 1.0 / 64}, 5, 4},
                                           OrderCase{
                                               "ode23", {1.0 / 32, 1.0 / 64, 1.0 / 128}, 3, 3}),
                         [](const auto& info) { return info.param.method; });

// Adaptive runs: the global error follows the tolerance, within a modest factor of it.
class ToleranceProportionality : public ::testing::TestWithParam<std::string> {};

TEST_P(ToleranceProportionality, GlobalErrorFollowsTheTolerance) {
  std::vector<double> tols = {1e-4, 1e-6, 1e-8, 1e-10};
  std::vector<double> errs;
  for (double tol : tols) {
    Options o;
    o.RelTol = tol;
    o.AbsTol = tol;
    o.MaxStep = 10.0;
    const Result r = integrate(GetParam(), knownRhs, 0.0, 10.0, kKnownStart, o);
    double e = 0;
    for (std::size_t i = 0; i < r.t.size(); ++i)
      e = std::max(e, maxAbsDiff(r.y[i], knownFromStart(r.t[i])));
    errs.push_back(e);
    EXPECT_LT(e, 20 * tol) << "tolerance " << tol;
    EXPECT_GT(e, 0.1 * tol) << "tolerance " << tol;
  }
  const double s = std::log10(errs.front() / errs.back()) / std::log10(tols.front() / tols.back());
  EXPECT_NEAR(s, 1.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Methods, ToleranceProportionality, ::testing::Values("ode45", "ode23"));

}  // namespace
}  // namespace rt::ode
