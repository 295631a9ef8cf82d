// Accuracy of "ode113" and "ode15s" against known solutions: the global error falls in
// proportion to the tolerance, each fixed order of the differentiation formulas shows its order,
// and the continuous solutions inside the steps are as accurate as the steps themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/ode/integrate.h"
#include "runtime/ode/known_solution.h"
#include "runtime/ode/ndf15.h"
#include "runtime/ode/stiff_known_solution.h"

namespace rt::ode {
namespace {

using namespace rt::ode::testing;

// A problem with its exact solution.
struct Exact {
  Rhs f;
  double tEnd;
  Vec y0;
  Vec (*solution)(double t);
};

Exact problemNamed(const std::string& name) {
  if (name == "stiff") return {stiffRhs, 10.0, stiffSolution(0.0), stiffSolution};
  return {knownRhs, 20.0, kKnownStart, knownFromStart};
}

// Slope of the least-squares line through (log x_i, log y_i).
double logSlope(const std::vector<double>& x, const std::vector<double>& y) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double n = static_cast<double>(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double lx = std::log(x[i]), ly = std::log(y[i]);
    sx += lx;
    sy += ly;
    sxx += lx * lx;
    sxy += lx * ly;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

struct ProportionalityCase {
  std::string method;
  std::string problem;
  double loosest, tightest;
};

class MultistepTolerance : public ::testing::TestWithParam<ProportionalityCase> {};

// RelTol = AbsTol = tol; the error is the largest over all output points.
TEST_P(MultistepTolerance, GlobalErrorFollowsTheTolerance) {
  const ProportionalityCase& c = GetParam();
  const Exact p = problemNamed(c.problem);
  std::vector<double> tols, errors;
  for (double tol = c.loosest; tol >= c.tightest * 0.999; tol /= 10) {
    Options o;
    o.RelTol = tol;
    o.AbsTol = tol;
    const Result r = integrate(c.method, p.f, 0.0, p.tEnd, p.y0, o);
    double err = 0;
    for (std::size_t i = 0; i < r.t.size(); ++i)
      err = std::max(err, maxAbsDiff(r.y[i], p.solution(r.t[i])));
    std::printf(
        "%s %s tol %.0e: error %.3g (%.2f x tol), %ld steps, %ld rejected, %ld evaluations\n",
        c.method.c_str(), c.problem.c_str(), tol, err, err / tol, r.stats.steps,
        r.stats.failedSteps, r.stats.rhsEvals);
    EXPECT_LT(err, 30 * tol) << "tol " << tol;
    tols.push_back(tol);
    errors.push_back(err);
  }
  const double slope = logSlope(tols, errors);
  std::printf("%s %s: error ~ tol^%.3f\n", c.method.c_str(), c.problem.c_str(), slope);
  EXPECT_NEAR(slope, 1.0, 0.15);
}

INSTANTIATE_TEST_SUITE_P(Methods, MultistepTolerance,
                         ::testing::Values(ProportionalityCase{"ode113", "known", 1e-3, 1e-10},
                                           ProportionalityCase{"ode15s", "stiff", 1e-3, 1e-8}),
                         [](const auto& info) { return info.param.method; });

// Each order of the differentiation formulas, pinned, on the smooth non-stiff problem: the
// global error falls like (number of steps)^-k.
class PinnedNdfOrder : public ::testing::TestWithParam<int> {};

TEST_P(PinnedNdfOrder, ErrorFallsWithTheStepCountAtItsOrder) {
  const int k = GetParam();
  const double tEnd = 4.0;
  std::vector<double> steps, errors;
  // Order 1 needs steps in proportion to 1/tol: stop it early. The higher orders start tight
  // enough that the climb to their order is a small part of the run.
  const double tightest = k == 1 ? 1e-6 : 1e-13;
  for (double tol = k == 1 ? 1e-2 : 1e-8; tol >= tightest * 0.999; tol /= 10) {
    Problem problem(knownRhs, kKnownStart.size());
    StepControl control;
    control.t0 = 0;
    control.tEnd = tEnd;
    control.direction = 1;
    control.hMax = tEnd;
    control.relTol = tol;
    control.absTol = tol;
    Vec f0;
    problem.eval(0.0, kKnownStart, f0);
    Ndf15 ndf(k, true);
    ndf.start(problem, control, kKnownStart, f0);
    double err = 0;
    long atOrder = 0;
    while (ndf.t() != tEnd) {
      ASSERT_EQ(ndf.step(), StepStatus::Ok);
      atOrder += ndf.lastOrder() == k;
      err = std::max(err, maxAbsDiff(ndf.y(), knownFromStart(ndf.t())));
    }
    EXPECT_GT(atOrder, 0.75 * problem.stats.steps) << "tol " << tol;
    steps.push_back(static_cast<double>(problem.stats.steps));
    errors.push_back(err);
  }
  const double order = -logSlope(steps, errors);
  std::printf("NDF order %d: error ~ steps^-%.2f\n", k, order);
  EXPECT_NEAR(order, k, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Orders, PinnedNdfOrder, ::testing::Values(1, 2, 3, 4, 5));

// When MaxStep holds the step far below what the tolerance allows, the orders climb anyway:
// at the same cost per step a higher order is more accurate.
TEST(MultistepOrder, ClimbsWhenMaxStepBindsTheStep) {
  auto f = [](double, const Vec& y, Vec& dydt) { dydt[0] = -y[0]; };
  for (const std::string method : {"ode113", "ode15s"}) {
    Options o;
    o.MaxStep = 1e-3;  // RelTol 1e-3 and AbsTol 1e-6 by default
    const Result r = integrate(method, f, 0.0, 1.0, {1.0}, o);
    EXPECT_LT(std::abs(r.y.back()[0] - std::exp(-1.0)), 1e-6) << method;
  }
  Problem problem(f, 1);
  StepControl control;
  control.tEnd = 1.0;
  control.direction = 1;
  control.hMax = 1e-3;
  control.relTol = 1e-3;
  control.absTol = 1e-6;
  Vec f0;
  problem.eval(0.0, {1.0}, f0);
  Ndf15 ndf;
  ndf.start(problem, control, {1.0}, f0);
  long atTop = 0;
  while (ndf.t() != control.tEnd) {
    ASSERT_EQ(ndf.step(), StepStatus::Ok);
    atTop += ndf.lastOrder() == Ndf15::kMaxOrder;
  }
  EXPECT_GT(atTop, 900);
}

class MultistepInterpolation : public ::testing::TestWithParam<std::string> {};

// Inside every step the continuous solution stays as close to the solution through the step's
// start as the step's end does (both within a few times the tolerance), it meets the step's
// end exactly and the previous step's end closely.
TEST_P(MultistepInterpolation, IsAsAccurateAsTheStep) {
  const std::string method = GetParam();
  const double tol = 1e-8;
  Options o;
  o.RelTol = tol;
  o.AbsTol = tol;
  double endError = 0, insideError = 0, startJump = 0;
  Vec yq, yPrev = kKnownStart;
  o.onStep = [&](const Stepper& s) {
    endError = std::max(endError, maxAbsDiff(s.y(), knownSolution(s.tPrev(), yPrev, s.t())));
    s.interpolate(s.t(), yq);
    EXPECT_EQ(yq, s.y()) << "at t = " << s.t();
    s.interpolate(s.tPrev(), yq);
    startJump = std::max(startJump, maxAbsDiff(yq, yPrev));
    for (double frac : {0.2, 0.5, 0.7, 0.9}) {
      const double tq = s.tPrev() + frac * (s.t() - s.tPrev());
      s.interpolate(tq, yq);
      insideError = std::max(insideError, maxAbsDiff(yq, knownSolution(s.tPrev(), yPrev, tq)));
    }
    yPrev = s.y();
  };
  integrate(method, knownRhs, 0.0, 20.0, kKnownStart, o);
  std::printf("%s: local error at step ends %.3g, inside steps %.3g, jump at step starts %.3g\n",
              method.c_str(), endError, insideError, startJump);
  EXPECT_LT(endError, 10 * tol);
  EXPECT_LT(insideError, 10 * tol);
  EXPECT_LT(startJump, 10 * tol);
}

INSTANTIATE_TEST_SUITE_P(Methods, MultistepInterpolation, ::testing::Values("ode113", "ode15s"));

}  // namespace
}  // namespace rt::ode
