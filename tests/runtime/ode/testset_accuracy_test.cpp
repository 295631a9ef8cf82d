// The methods on the classic test problems (HIRES, OREGO, ROBER, VDPOL, E5, Arenstorf,
// Pleiades) against tight reference states: each suitable method reaches a number of
// significant correct digits within a bounded number of steps. Also the faults those problems
// showed, as regression tests: the trapezoidal rule stalling on ROBER and E5, TR-BDF2 losing
// E5's small components, the Adams code rejecting a quarter of its steps on HIRES, and NDF
// losing E5's invariant at RelTol 1e-4, among the cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/ode/testset_problems.h"

namespace rt::ode {
namespace {

using namespace rt::ode::testing;

// Every run here stops after this many steps, so that a stalling method fails fast.
constexpr std::size_t kMaxPoints = 40'000;

TestSetRun solve(const std::string& method, const std::string& problem, double relTol) {
  const TestSetRun r = runTestSet(method, testSetProblem(problem), relTol, kMaxPoints);
  std::printf("%s %s RelTol %g: scd %.2f, %ld evaluations, %ld steps, %ld rejected\n",
              method.c_str(), problem.c_str(), relTol, r.scd, r.stats.rhsEvals, r.stats.steps,
              r.stats.failedSteps);
  return r;
}

struct AccuracyCase {
  std::string problem;
  std::string method;
  double relTol;
  double minScd;
  long maxSteps;
};

class TestSetAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P(TestSetAccuracy, ReachesTheDigitsWithinTheSteps) {
  const AccuracyCase& c = GetParam();
  const TestSetRun r = solve(c.method, c.problem, c.relTol);
  EXPECT_GE(r.scd, c.minScd);
  EXPECT_LE(r.stats.steps, c.maxSteps);
}

// Bounds about half a digit below and half as many steps again above what the methods take
// today; AbsTol = RelTol times the problem's scale.
INSTANTIATE_TEST_SUITE_P(Problems, TestSetAccuracy,
                         ::testing::Values(AccuracyCase{"HIRES", "ode15s", 1e-6, 4.6, 250},
                                           AccuracyCase{"HIRES", "ode23s", 1e-6, 4.8, 450},
                                           AccuracyCase{"HIRES", "ode23t", 1e-6, 5.8, 990},
                                           AccuracyCase{"HIRES", "ode23tb", 1e-6, 6.6, 710},
                                           AccuracyCase{"HIRES", "ode45", 1e-6, 6.7, 15600},
                                           AccuracyCase{"OREGO", "ode15s", 1e-6, 3.8, 2200},
                                           AccuracyCase{"OREGO", "ode23tb", 1e-6, 3.1, 10600},
                                           AccuracyCase{"ROBER5", "ode15s", 1e-6, 4.8, 510},
                                           AccuracyCase{"ROBER5", "ode23s", 1e-6, 4.1, 1540},
                                           AccuracyCase{"ROBER5", "ode23tb", 1e-6, 4.4, 1680},
                                           AccuracyCase{"ROBER11", "ode15s", 1e-6, 6.6, 1000},
                                           AccuracyCase{"ROBER11", "ode23s", 1e-6, 5.0, 2250},
                                           AccuracyCase{"ROBER11", "ode23t", 1e-6, 6.5, 4800},
                                           AccuracyCase{"ROBER11", "ode23tb", 1e-6, 6.7, 3400},
                                           AccuracyCase{"VDPOL", "ode15s", 1e-6, 4.0, 1900},
                                           AccuracyCase{"VDPOL", "ode23t", 1e-6, 4.8, 13700},
                                           AccuracyCase{"VDPOL", "ode23tb", 1e-6, 4.6, 9400},
                                           AccuracyCase{"E5", "ode15s", 1e-6, 3.8, 1750},
                                           AccuracyCase{"E5", "ode23t", 1e-6, 3.5, 12400},
                                           // E5's invariant y2 - y3 - y4 = 0 once leaked
                                           // through the rounding of a Jacobian formed at
                                           // the predictor: scd -1.1 at RelTol 1e-4.
                                           AccuracyCase{"E5", "ode15s", 1e-4, 3.4, 960},
                                           AccuracyCase{"E5", "ode23tb", 1e-6, 2.8, 8400},
                                           AccuracyCase{"Arenstorf", "ode45", 1e-8, 3.6, 640},
                                           AccuracyCase{"Arenstorf", "ode113", 1e-8, 3.4, 850},
                                           AccuracyCase{"Pleiades", "ode45", 1e-8, 6.0, 870},
                                           AccuracyCase{"Pleiades", "ode113", 1e-8, 5.0, 1170},
                                           AccuracyCase{"Pleiades", "ode15s", 1e-6, 2.1, 1400}),
                         [](const auto& info) {
                           const AccuracyCase& c = info.param;
                           return c.problem + "_" + c.method + "_RelTol1e" +
                                  std::to_string(
                                      -static_cast<int>(std::lround(std::log10(c.relTol))));
                         });

// Steps of a run, or kMaxPoints when it stops at the step limit.
long stepsOrLimit(const std::string& method, const std::string& problem, double relTol) {
  try {
    return solve(method, problem, relTol).stats.steps;
  } catch (const std::runtime_error& e) {
    std::printf("%s\n", e.what());
    return static_cast<long>(kMaxPoints);
  }
}

// The trapezoidal rule's error estimate, built on derivatives, took the undamped oscillation of
// ROBER's stiff component, times h lambda, for local error: its work fell as the tolerance
// tightened, and to t = 1e11 it took millions of steps.
TEST(TestSetFaults, TrapezoidalSolvesRobertsonToTheEnd) {
  const long tb = stepsOrLimit("ode23tb", "ROBER11", 1e-6);
  EXPECT_LE(stepsOrLimit("ode23t", "ROBER11", 1e-6), 3 * tb);
  long previous = 0;
  for (double relTol : {1e-4, 1e-6, 1e-8}) {
    const long steps = stepsOrLimit("ode23t", "ROBER5", relTol);
    EXPECT_GT(steps, previous) << "RelTol " << relTol;
    previous = steps;
  }
}

// E5's second and third components fall to 1e-22; TR-BDF2 froze the third at 1.5e-17 (finite-
// difference columns of rounding broke the invariant y3 - y2 + y4; E5_ode23tb above covers that
// fix), and the trapezoidal rule stalled there on its undamped oscillations.
TEST(TestSetFaults, OneStepMethodsKeepTheSmallComponentsOfE5) {
  for (const char* method : {"ode23t", "ode23tb"}) {
    try {
      EXPECT_GE(solve(method, "E5", 1e-6).scd, std::log10(50.0)) << method;  // within 2%
    } catch (const std::runtime_error& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// On HIRES the Adams code runs at the edge of its stability region; it rejected a quarter of
// its steps while each rejection let the step double right back across the edge.
TEST(TestSetFaults, AdamsRejectsFewStepsOnHires) {
  const TestSetRun r = solve("ode113", "HIRES", 1e-6);
  EXPECT_LE(r.stats.failedSteps, 0.15 * static_cast<double>(r.stats.steps));
}

}  // namespace
}  // namespace rt::ode
