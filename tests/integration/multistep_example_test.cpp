// The variable-order multistep methods on the bundled example jobs (240 h, MaxStep 1, Refine 1):
// "ode15s" on the stiff example needs at least ten times fewer derivative evaluations than
// "ode45", those spent on Jacobians included; "ode113" needs clearly fewer than "ode45" on the
// entrained example at a tight tolerance. Both stay within 100 times the tolerance of the
// reference states.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "integration/example_reference.h"

namespace vemtor {
namespace {

testing::ExampleRun runAndReport(const std::string& example, const std::string& method,
                                 double relTol, double absTol) {
  const testing::ExampleRun run = testing::runExample(example, method, relTol, absTol, 1.0, 1);
  std::cout << example << " " << method << " RelTol " << relTol << " AbsTol " << absTol
            << ": max scaled error " << run.maxScaledError << " (t = " << run.worstTime
            << ", state " << run.worstState << "), " << run.stats.rhsEvals << " evaluations ("
            << run.stats.jacobianRhsEvals << " on " << run.stats.jacobianEvals << " Jacobians), "
            << run.stats.steps << " steps, " << run.stats.failedSteps << " rejected, "
            << run.stats.luDecompositions << " LU\n";
  EXPECT_EQ(run.rowsCompared, 481u);
  EXPECT_EQ(run.outputCalls, run.outputPoints - 1);
  return run;
}

TEST(MultistepExample, Ode15sOnTheStiffJobIsTenTimesCheaperThanOde45) {
  const auto ndf = runAndReport("stiff", "ode15s", 1e-6, 1e-8);
  const auto rk = runAndReport("stiff", "ode45", 1e-6, 1e-8);
  EXPECT_LE(ndf.maxScaledError, 100.0)
      << "at t = " << ndf.worstTime << ", state " << ndf.worstState;
  EXPECT_LE(10 * ndf.stats.rhsEvals, rk.stats.rhsEvals);
}

TEST(MultistepExample, Ode113OnTheEntrainedJobIsWithin100TimesTheTolerance) {
  const auto run = runAndReport("entrained", "ode113", 1e-6, 1e-8);
  EXPECT_LE(run.maxScaledError, 100.0)
      << "at t = " << run.worstTime << ", state " << run.worstState;
}

TEST(MultistepExample, Ode113NeedsClearlyFewerEvaluationsThanOde45AtATightTolerance) {
  const auto adams = runAndReport("entrained", "ode113", 1e-9, 1e-11);
  const auto rk = runAndReport("entrained", "ode45", 1e-9, 1e-11);
  EXPECT_LE(adams.maxScaledError, 100.0);
  EXPECT_LE(rk.maxScaledError, 100.0);
  EXPECT_LE(adams.stats.rhsEvals, 0.7 * rk.stats.rhsEvals);
}

}  // namespace
}  // namespace vemtor
