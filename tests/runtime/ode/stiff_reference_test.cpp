// "ode23s", "ode23t" and "ode23tb" on classic stiff problems against published reference
// values: Robertson's chemical kinetics (at t = 40, and at t = 1e11 where the fast reaction has
// long died out) and Van der Pol's oscillator with mu = 1000.
//
// The trapezoidal rule does not damp stiff components, which makes "ode23t" unsuitable for
// Robertson's problem over long times: the undamped stiff error keeps the steps short (a few
// thousand time units, so millions of steps before t = 1e10), and that case is left out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/ode/integrate.h"

namespace rt::ode {
namespace {

// y(0) = (1, 0, 0).
void robertson(double, const Vec& y, Vec& dydt) {
  dydt[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
  dydt[1] = 0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] * y[1];
  dydt[2] = 3e7 * y[1] * y[1];
}

// x'' - mu (1 - x^2) x' + x = 0 with mu = 1000, in the time s = t / mu and with y2 = dx/ds:
// y1' = y2, y2' = mu^2 ((1 - y1^2) y2 - y1); y(0) = (2, -0.66), over 0 <= s <= 2 (more than
// one period, two jumps).
void vanDerPol(double, const Vec& y, Vec& dydt) {
  dydt[0] = y[1];
  dydt[1] = 1e6 * ((1.0 - y[0] * y[0]) * y[1] - y[0]);
}

struct Reference {
  std::string name;
  Rhs f;
  double tEnd;
  Vec y0;
  Vec y;
  double absTolPerRelTol;  // AbsTol as a multiple of RelTol, for the size of the smallest state
};

const Reference kRobertson40 = {
    "Robertson_t40", robertson, 40.0, {1.0, 0.0, 0.0},
    {0.7158270687193267, 9.185534764557e-06, 0.2841637457458}, 1e-4};
const Reference kRobertson1e11 = {
    "Robertson_t1e11", robertson, 1e11, {1.0, 0.0, 0.0},
    {0.2083340149701255e-07, 0.8333360770334713e-13, 0.9999999791665050}, 1e-6};
const Reference kVanDerPol = {
    "VanDerPol", vanDerPol, 2.0, {2.0, -0.66}, {1.706167732170483, -0.8928097010247975}, 1.0};

struct Case {
  std::string method;
  Reference problem;
  double relTol;
};

class StiffReference : public ::testing::TestWithParam<Case> {};

TEST_P(StiffReference, WithinTwentyTimesTheTolerance) {
  const Case& c = GetParam();
  const Reference& p = c.problem;
  const double absTol = c.relTol * p.absTolPerRelTol;
  Options o;
  o.RelTol = c.relTol;
  o.AbsTol = absTol;
  const Result r = integrate(c.method, p.f, 0.0, p.tEnd, p.y0, o);
  double worst = 0;
  for (std::size_t i = 0; i < p.y0.size(); ++i)
    worst = std::max(worst, std::abs(r.y.back()[i] - p.y[i]) /
                                (c.relTol * std::abs(p.y[i]) + absTol));
  std::printf("%s %s RelTol %g: %.2f x tolerance, %ld steps, %ld rejected, %ld evaluations "
              "(%ld on Jacobians), %ld LU\n",
              c.method.c_str(), p.name.c_str(), c.relTol, worst, r.stats.steps,
              r.stats.failedSteps, r.stats.rhsEvals, r.stats.jacobianRhsEvals,
              r.stats.luDecompositions);
  EXPECT_LT(worst, 20.0);
}

std::vector<Case> cases() {
  std::vector<Case> v;
  for (const std::string m : {"ode23s", "ode23t", "ode23tb"})
    for (double tol : {1e-3, 1e-4, 1e-5, 1e-6}) {
      v.push_back({m, kRobertson40, tol});
      if (m != "ode23t") v.push_back({m, kRobertson1e11, tol});
      v.push_back({m, kVanDerPol, tol});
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
