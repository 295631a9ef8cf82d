// "ode23s", "ode23t" and "ode23tb" through the integration driver: how the global error follows
// the tolerance, on a non-stiff problem and on a very stiff one with a known smooth solution;
// the continuous solution at Refine points is as good as the steps; spans run backward; and a
// run that cannot go on ends with the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/ode/integrate.h"
#include "runtime/ode/known_solution.h"

namespace rt::ode {
namespace {

using testing::kKnownStart;
using testing::knownRhs;
using testing::knownSolution;
using testing::maxAbsDiff;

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
  auto known = [](double t) { return knownSolution(0.0, kKnownStart, t); };
  std::vector<double> knownErrs, stiffErrs;
  for (double tol : tols) {
    SCOPED_TRACE("tolerance " + std::to_string(tol));
    const RunErrors a = run(GetParam(), knownRhs, known, kKnownStart, 10.0, tol, 4);
    const RunErrors b = run(GetParam(), stiffRhs, stiffSolution, stiffSolution(0), 10.0, tol, 4);
    std::printf("%s tol %g: known %.2e (steps %.2e, %ld evals), stiff %.2e (steps %.2e, %ld "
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

TEST_P(StiffAdaptive, BackwardSpanMeetsTheTolerance) {
  Options o;
  o.RelTol = 1e-6;
  o.AbsTol = 1e-8;
  const Vec y2 = knownSolution(0.0, kKnownStart, 2.0);
  const Result r = integrate(GetParam(), knownRhs, 2.0, -0.5, y2, o);
  EXPECT_EQ(r.t.back(), -0.5);
  // The forward run over the same length ends within 2e-4.
  EXPECT_LT(maxAbsDiff(r.y.back(), knownSolution(2.0, y2, -0.5)), 5e-4);
}

std::string failureOf(const std::string& method, const Rhs& f) {
  try {
    integrate(method, f, 0.0, 3.0, {1.0}, {});
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

double timeIn(const std::string& msg) { return std::stod(msg.substr(msg.find("t = ") + 4)); }

TEST_P(StiffAdaptive, RunThatCannotGoOnEndsWithTheReason) {
  // The derivative is NaN past t = 1.
  const std::string nan = failureOf(GetParam(), [](double t, const Vec& y, Vec& dydt) {
    dydt[0] = t > 1 ? std::numeric_limits<double>::quiet_NaN() : -y[0];
  });
  EXPECT_NE(nan.find("the derivative was not finite"), std::string::npos) << nan;
  EXPECT_NEAR(timeIn(nan), 1.0, 1e-6) << nan;
  // y' = y^2 from y(0) = 1 blows up at t = 1.
  const std::string blowUp = failureOf(GetParam(), [](double, const Vec& y, Vec& dydt) {
    dydt[0] = y[0] * y[0];
  });
  EXPECT_NE(blowUp.find("the tolerances cannot be met"), std::string::npos) << blowUp;
  EXPECT_NEAR(timeIn(blowUp), 1.0, 0.01) << blowUp;
}

INSTANTIATE_TEST_SUITE_P(Methods, StiffAdaptive, ::testing::Values("ode23s", "ode23t", "ode23tb"));

}  // namespace
}  // namespace rt::ode
