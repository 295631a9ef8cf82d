// "ode23s", "ode23t" and "ode23tb" on classic stiff problems against published reference
// values: Robertson's chemical kinetics (at t = 40, and at t = 1e11 where the fast reaction has
// long died out) and Van der Pol's oscillator with mu = 1000.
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
  std::string method;
  ReferenceProblem problem;
  double relTol;
  double absTolPerRelTol;  // AbsTol as a multiple of RelTol, for the size of the smallest state
};

class StiffReference : public ::testing::TestWithParam<Case> {};

TEST_P(StiffReference, WithinTwentyTimesTheTolerance) {
  const Case& c = GetParam();
  const ReferenceProblem& p = c.problem;
  const double absTol = c.relTol * c.absTolPerRelTol;
  Options o;
  o.RelTol = c.relTol;
  o.AbsTol = absTol;
  const Result r = integrate(c.method, p.f, 0.0, p.tEnd, p.y0, o);
  const double worst = errorInTolerances(p, r.y.back(), c.relTol, absTol);
  std::printf(
      "%s %s RelTol %g: %.2f x tolerance, %ld steps, %ld rejected, %ld evaluations "
      "(%ld on Jacobians), %ld LU\n",
      c.method.c_str(), p.name.c_str(), c.relTol, worst, r.stats.steps, r.stats.failedSteps,
      r.stats.rhsEvals, r.stats.jacobianRhsEvals, r.stats.luDecompositions);
  EXPECT_LT(worst, 20.0);
}

std::vector<Case> cases() {
  std::vector<Case> v;
  for (const std::string m : {"ode23s", "ode23t", "ode23tb"})
    for (double tol : {1e-3, 1e-4, 1e-5, 1e-6}) {
      v.push_back({m, kRobertson40, tol, 1e-4});
      v.push_back({m, kRobertson1e11, tol, 1e-6});
      v.push_back({m, kVanDerPol, tol, 1.0});
    }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Methods, StiffReference, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                           const Case& c = info.param;
                           return c.method + "_" + c.problem.name + "_RelTol1e" +
                                  std::to_string(static_cast<int>(std::log10(c.relTol)) * -1);
                         });

}  // namespace
}  // namespace rt::ode
