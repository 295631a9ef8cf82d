// "ode15s" on classic stiff problems against published reference values: Robertson's chemical
// kinetics far into its slow phase and Van der Pol's oscillator with mu = 1000, in the
// hundreds of steps that a stiff solver needs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/ode/integrate.h"

namespace rt::ode {
namespace {

// Robertson's reaction system, y(0) = (1, 0, 0).
void robertson(double, const Vec& y, Vec& dydt) {
  dydt[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
  dydt[1] = 0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] * y[1];
  dydt[2] = 3e7 * y[1] * y[1];
}

// Van der Pol's equation x'' - mu (1 - x^2) x' + x = 0, mu = 1000, in the time s = t / mu with
// y2 = dx/ds: y1' = y2, y2' = mu^2 ((1 - y1^2) y2 - y1), from y(0) = (2, 0) to s = 2 (which is
// t = 2000, more than one period). The reference belongs to exactly this start: from
// y2(0) = -0.66, say, the fast initial transient shifts the phase, and y1(2) by 3e-7.
void vanDerPolScaled(double, const Vec& y, Vec& dydt) {
  dydt[0] = y[1];
  dydt[1] = 1e6 * ((1.0 - y[0] * y[0]) * y[1] - y[0]);
}

struct Case {
  std::string name;
  Rhs f;
  double tEnd;
  Vec y0;
  Vec reference;
  double absTolPerRelTol;
  long maxSteps;  // at RelTol 1e-4 and 1e-6
};

const std::vector<Case>& cases() {
  static const std::vector<Case> v = {
      {"Robertson_t40", robertson, 40.0, {1.0, 0.0, 0.0},
       {0.7158270687193267, 9.185534764557e-06, 0.2841637457458}, 1e-4, 300},
      {"Robertson_t1e11", robertson, 1e11, {1.0, 0.0, 0.0},
       {0.2083340149701255e-07, 0.8333360770334713e-13, 0.9999999791665050}, 1e-4, 1000},
      {"VanDerPol", vanDerPolScaled, 2.0, {2.0, 0.0}, {1.706167732170483, -0.8928097010247975},
       1.0, 1500},
  };
  return v;
}

class Ndf15StiffReference : public ::testing::TestWithParam<std::size_t> {};

// Largest error over the components in units of RelTol |y_ref| + AbsTol: the global error of a
// method that controls the error of each step is a modest multiple of it.
TEST_P(Ndf15StiffReference, WithinToleranceInHundredsOfSteps) {
  const Case& c = cases()[GetParam()];
  for (double relTol : {1e-4, 1e-6, 1e-8, 1e-10}) {
    const double absTol = relTol * c.absTolPerRelTol;
    Options o;
    o.RelTol = relTol;
    o.AbsTol = absTol;
    o.MaxStep = c.tEnd;
    const Result r = integrate("ode15s", c.f, 0.0, c.tEnd, c.y0, o);
    double worst = 0;
    for (std::size_t i = 0; i < c.y0.size(); ++i)
      worst = std::max(worst, std::abs(r.y.back()[i] - c.reference[i]) /
                                  (relTol * std::abs(c.reference[i]) + absTol));
    std::printf("%s RelTol %g: error %.2f x tolerance, %ld steps, %ld rejected, %ld evaluations "
                "(%ld on %ld Jacobians), %ld LU\n",
                c.name.c_str(), relTol, worst, r.stats.steps, r.stats.failedSteps,
                r.stats.rhsEvals, r.stats.jacobianRhsEvals, r.stats.jacobianEvals,
                r.stats.luDecompositions);
    EXPECT_LT(worst, 20.0) << "RelTol " << relTol;
    if (relTol >= 1e-6) {
      EXPECT_LT(r.stats.steps, c.maxSteps) << "RelTol " << relTol;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Problems, Ndf15StiffReference,
                         ::testing::Range<std::size_t>(0, cases().size()),
                         [](const auto& info) { return cases()[info.param].name; });

}  // namespace
}  // namespace rt::ode
