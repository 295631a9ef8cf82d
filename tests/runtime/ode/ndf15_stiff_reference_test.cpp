// "ode15s" on classic stiff problems against published reference values: Robertson's chemical
// kinetics far into its slow phase and Van der Pol's oscillator with mu = 1000, in the
// hundreds of steps that a stiff solver needs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/ode/integrate.h"
#include "runtime/ode/stiff_reference_problems.h"

namespace rt::ode {
namespace {

using namespace rt::ode::testing;

struct Case {
  ReferenceProblem problem;
  double absTolPerRelTol;
  long maxSteps;  // at RelTol 1e-4 and 1e-6
};

const std::vector<Case>& cases() {
  static const std::vector<Case> v = {
      {kRobertson40, 1e-4, 300}, {kRobertson1e11, 1e-4, 1000}, {kVanDerPol, 1.0, 1500}};
  return v;
}

class Ndf15StiffReference : public ::testing::TestWithParam<std::size_t> {};

// Largest error over the components in units of RelTol |y_ref| + AbsTol: the global error of a
// method that controls the error of each step is a modest multiple of it.
TEST_P(Ndf15StiffReference, WithinToleranceInHundredsOfSteps) {
  const Case& c = cases()[GetParam()];
  const ReferenceProblem& p = c.problem;
  for (double relTol : {1e-4, 1e-6, 1e-8, 1e-10}) {
    const double absTol = relTol * c.absTolPerRelTol;
    Options o;
    o.RelTol = relTol;
    o.AbsTol = absTol;
    o.MaxStep = p.tEnd;
    const Result r = integrate("ode15s", p.f, 0.0, p.tEnd, p.y0, o);
    const double worst = errorInTolerances(p, r.y.back(), relTol, absTol);
    std::printf(
        "%s RelTol %g: error %.2f x tolerance, %ld steps, %ld rejected, %ld evaluations "
        "(%ld on %ld Jacobians), %ld LU\n",
        p.name.c_str(), relTol, worst, r.stats.steps, r.stats.failedSteps, r.stats.rhsEvals,
        r.stats.jacobianRhsEvals, r.stats.jacobianEvals, r.stats.luDecompositions);
    EXPECT_LT(worst, 20.0) << "RelTol " << relTol;
    if (relTol >= 1e-6) {
      EXPECT_LT(r.stats.steps, c.maxSteps) << "RelTol " << relTol;
    }
  }
}

// The iteration matrix is factored again only when h / alpha has moved by more than 20% since
// the last factorisation: on a stiff relaxation onto a slowly turning cosine, whose step size
// changes at most steps, fewer than half as many factorisations as steps (factoring at every
// change takes more than half).
TEST(Ndf15IterationMatrix, FactoredOnlyWhenTheStepHasMovedFar) {
  const Rhs f = [](double t, const Vec& y, Vec& dydt) { dydt[0] = -1e4 * (y[0] - std::cos(t)); };
  Options o;
  o.RelTol = 1e-6;
  o.AbsTol = 1e-9;
  o.MaxStep = 100.0;
  const Result r = integrate("ode15s", f, 0.0, 100.0, {0.0}, o);
  std::printf("%ld steps, %ld rejected, %ld LU\n", r.stats.steps, r.stats.failedSteps,
              r.stats.luDecompositions);
  EXPECT_NEAR(r.y.back()[0], std::cos(100.0) + 1e-4 * std::sin(100.0), 1e-5);
  EXPECT_LE(r.stats.luDecompositions * 2, r.stats.steps);
}

INSTANTIATE_TEST_SUITE_P(Problems, Ndf15StiffReference,
                         ::testing::Range<std::size_t>(0, cases().size()),
                         [](const auto& info) { return cases()[info.param].problem.name; });

}  // namespace
}  // namespace rt::ode
