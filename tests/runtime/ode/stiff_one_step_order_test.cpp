// Orders of convergence of "ode23s", "ode23t" and "ode23tb", of their continuous solutions and
// of their error estimates, measured with fixed steps driven through the trial-step access.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ode/known_solution.h"
#include "runtime/ode/methods.h"

namespace rt::ode {
namespace {

using namespace rt::ode::testing;

constexpr double kSpan = 2.0;

struct Method {
  std::string name;
  std::function<std::unique_ptr<Stepper>()> make;
};

const std::vector<Method>& methods() {
  static const std::vector<Method> m = {
      {"ode23s", makeRosenbrock23}, {"ode23t", makeTrapezoidal}, {"ode23tb", makeTrBdf2}};
  return m;
}

struct Errors {
  double global = 0;        // at the end of the span
  double denseGlobal = 0;   // largest at the middles of the steps
  double localEnd = 0;      // largest error of one step started from its own start point
  double localMid = 0;      // the same for the continuous solution at the middle of the step
  double estimateMiss = 0;  // largest |estimate - true local error| / |true local error|
};

// Fixed steps of size h over the span, each accepted whatever its error estimate.
Errors fixedStepErrors(const Method& m, double h) {
  Problem problem(knownRhs, 4);
  StepControl control;
  control.t0 = 0.0;
  control.tEnd = kSpan;
  control.hMax = kSpan;
  control.relTol = control.absTol = 1e-12;  // stage equations solved to rounding level
  Vec f0(4);
  problem.eval(0.0, kKnownStart, f0);
  std::unique_ptr<Stepper> s = m.make();
  s->start(problem, control, kKnownStart, f0);
  Errors e;
  const int steps = static_cast<int>(std::lround(kSpan / h));
  Vec yq;
  for (int k = 1; k <= steps; ++k) {
    const Vec yStart = s->y();
    const double t0 = s->t();
    const double t1 = k == steps ? kSpan : k * h;
    EXPECT_EQ(s->tryStep(t1).outcome, TrialOutcome::Ok);
    const Vec exactLocal = knownSolution(t0, yStart, t1);
    Vec trueLocal(4);
    for (int i = 0; i < 4; ++i) trueLocal[i] = s->trialY()[i] - exactLocal[i];
    double size = 0;
    for (double v : trueLocal) size = std::max(size, std::abs(v));
    e.localEnd = std::max(e.localEnd, size);
    e.estimateMiss = std::max(e.estimateMiss, maxAbsDiff(s->trialError(), trueLocal) / size);
    s->acceptTrial();
    const double tm = 0.5 * (t0 + t1);
    s->interpolate(tm, yq);
    e.localMid = std::max(e.localMid, maxAbsDiff(yq, knownSolution(t0, yStart, tm)));
    e.denseGlobal = std::max(e.denseGlobal, maxAbsDiff(yq, knownFromStart(tm)));
  }
  e.global = maxAbsDiff(s->y(), knownFromStart(kSpan));
  EXPECT_EQ(problem.stats.steps, steps);
  return e;
}

class StiffOneStepOrder : public ::testing::TestWithParam<Method> {};

TEST_P(StiffOneStepOrder, SecondOrderWithThirdOrderLocalErrorsAndAnAsymptoticallyRightEstimate) {
  const std::vector<double> steps = {1.0 / 16, 1.0 / 32, 1.0 / 64, 1.0 / 128};
  std::vector<Errors> errs;
  for (double h : steps) errs.push_back(fixedStepErrors(GetParam(), h));
  for (std::size_t i = 1; i < errs.size(); ++i) {
    SCOPED_TRACE("h = 1/" + std::to_string(static_cast<int>(1 / steps[i])));
    const Errors &a = errs[i - 1], &b = errs[i];
    EXPECT_NEAR(slope(a.global, b.global), 2.0, 0.2);
    EXPECT_NEAR(slope(a.denseGlobal, b.denseGlobal), 2.0, 0.2);
    EXPECT_NEAR(slope(a.localEnd, b.localEnd), 3.0, 0.2);
    EXPECT_NEAR(slope(a.localMid, b.localMid), 3.0, 0.2);
    // The estimate's relative miss shrinks like h.
    EXPECT_LT(b.estimateMiss, a.estimateMiss * 0.7);
  }
  // The estimate is the leading term of the local error.
  EXPECT_LT(errs.back().estimateMiss, 0.1);
  for (std::size_t i = 0; i < errs.size(); ++i)
    std::printf("%s h=1/%g global %.3e dense %.3e localEnd %.3e localMid %.3e miss %.3f\n",
                GetParam().name.c_str(), 1 / steps[i], errs[i].global, errs[i].denseGlobal,
                errs[i].localEnd, errs[i].localMid, errs[i].estimateMiss);
}

INSTANTIATE_TEST_SUITE_P(Methods, StiffOneStepOrder, ::testing::ValuesIn(methods()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace rt::ode
