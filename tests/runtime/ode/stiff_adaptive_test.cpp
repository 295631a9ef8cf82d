// "ode23s", "ode23t" and "ode23tb" through the integration driver: how the global error follows
// the tolerance, on a non-stiff problem and on a very stiff one with a known smooth solution;
// the continuous solution at Refine points is as good as the steps; and a run that cannot go
// on ends with the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/ode/failing_problems.h"
#include "runtime/ode/integrate.h"
#include "runtime/ode/known_solution.h"

namespace rt::ode {
namespace {

using namespace rt::ode::testing;

// Prothero and Robinson's problem y' = lambda (y - g(t)) + g'(t) with g = sin and
// lambda = -1e6, for two components; the solution through y(0) = g(0) is g.
void stiffRhs(double t, const Vec& y, Vec& dydt) {
  dydt[0] = -1e6 * (y[0] - std::sin(t)) + std::cos(t);
  dydt[1] = -1e4 * (y[1] - std::cos(2 * t)) - 2 * std::sin(2 * t);
}
Vec stiffSolution(double t) { return {std::sin(t), std::cos(2 * t)}; }

class StiffAdaptive : public ::testing::TestWithParam<std::string> {};

// Largest error over all output points, Refine points included, and the same over the step
// ends alone.
struct RunErrors {
  double all = 0;
  double steps = 0;
  long evals = 0;
};

template <class Exact>
RunErrors run(const std::string& method, const Rhs& f, Exact exact, const Vec& y0, double tEnd,
              double tol, int refine) {
  Options o;
  o.RelTol = tol;
  o.AbsTol = tol;
  o.Refine = refine;
  const Result r = integrate(method, f, 0.0, tEnd, y0, o);
  RunErrors e;
  for (std::size_t i = 0; i < r.t.size(); ++i) {
    const double d = maxAbsDiff(r.y[i], exact(r.t[i]));
    e.all = std::max(e.all, d);
    if (i % refine == 0) e.steps = std::max(e.steps, d);
  }
  e.evals = r.stats.rhsEvals;
  return e;
}

// The methods advance with their second-order solutions, so on a non-stiff problem the global
// error, a sum of about tol^(-1/3) local errors of size tol, goes like tol^(2/3). On the stiff
// problem the steps are far more accurate than the tolerance and the continuous solution
// between them sets the error, which goes like the tolerance.
TEST_P(StiffAdaptive, GlobalErrorFollowsTheToleranceAtStepsAndRefinePoints) {
  const std::vector<double> tols = {1e-3, 1e-4, 1e-5, 1e-6};
  std::vector<double> knownErrs, stiffErrs;
  for (double tol : tols) {
    SCOPED_TRACE("tolerance " + std::to_string(tol));
    const RunErrors a = run(GetParam(), knownRhs, knownFromStart, kKnownStart, 10.0, tol, 4);
    const RunErrors b = run(GetParam(), stiffRhs, stiffSolution, stiffSolution(0), 10.0, tol, 4);
    std::printf(
        "%s tol %g: known %.2e (steps %.2e, %ld evals), stiff %.2e (steps %.2e, %ld "
        "evals)\n",
        GetParam().c_str(), tol, a.all, a.steps, a.evals, b.all, b.steps, b.evals);
    EXPECT_LT(a.all, 3 * std::pow(tol, 2.0 / 3.0));
    EXPECT_LT(a.all, 1.5 * a.steps);  // the continuous solution keeps the steps' accuracy
    EXPECT_LT(b.all, 10 * tol);
    knownErrs.push_back(a.all);
    stiffErrs.push_back(b.all);
  }
  const double decades = std::log10(tols.front() / tols.back());
  EXPECT_NEAR(std::log10(knownErrs.front() / knownErrs.back()) / decades, 2.0 / 3.0, 0.15);
  EXPECT_NEAR(std::log10(stiffErrs.front() / stiffErrs.back()) / decades, 1.0, 0.2);
}

// With the default options over [0, 3].
TEST_P(StiffAdaptive, RunThatCannotGoOnEndsWithTheReason) {
  const std::string nan = failureOf(GetParam(), nanPastOne, 0.0, 3.0, {1.0}, {});
  EXPECT_NE(nan.find("the derivative was not finite"), std::string::npos) << nan;
  EXPECT_NEAR(timeIn(nan), 1.0, 1e-6) << nan;
  const std::string blowUp = failureOf(GetParam(), blowsUpAtOne, 0.0, 3.0, {1.0}, {});
  EXPECT_NE(blowUp.find("the tolerances cannot be met"), std::string::npos) << blowUp;
  EXPECT_NEAR(timeIn(blowUp), 1.0, 0.01) << blowUp;
}

INSTANTIATE_TEST_SUITE_P(Methods, StiffAdaptive, ::testing::Values("ode23s", "ode23t", "ode23tb"));

}  // namespace
}  // namespace rt::ode
