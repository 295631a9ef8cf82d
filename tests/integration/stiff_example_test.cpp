// The stiff one-step methods on the bundled stiff example job (240 h, MaxStep 1): each needs at
// least ten times fewer derivative evaluations than "ode45" on the same job, those spent on
// Jacobians included, and stays within 100 times the tolerance of the reference states.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "integration/example_reference.h"

namespace vemtor {
namespace {

constexpr double kRelTol = 1e-4;
constexpr double kAbsTol = 1e-7;

void report(const std::string& method, const testing::ExampleRun& run) {
  std::cout << method << ": max scaled error " << run.maxScaledError << " (t = " << run.worstTime
            << ", state " << run.worstState << "), " << run.stats.rhsEvals << " evaluations ("
            << run.stats.jacobianRhsEvals << " on Jacobians), " << run.stats.steps << " steps, "
            << run.stats.failedSteps << " rejected, " << run.stats.luDecompositions << " LU\n";
}

const testing::ExampleRun& explicitRun() {
  static const testing::ExampleRun run = [] {
    testing::ExampleRun r = testing::runExample("stiff", "ode45", kRelTol, kAbsTol, 1.0, 1);
    report("ode45", r);
    return r;
  }();
  return run;
}

class StiffExample : public ::testing::TestWithParam<std::string> {};

TEST_P(StiffExample, TenTimesCheaperThanOde45AndWithin100TimesTheTolerance) {
  const testing::ExampleRun run =
      testing::runExample("stiff", GetParam(), kRelTol, kAbsTol, 1.0, 1);
  report(GetParam(), run);
  EXPECT_EQ(run.rowsCompared, 481u);
  EXPECT_LE(run.maxScaledError, 100.0)
      << "at t = " << run.worstTime << ", state " << run.worstState;
  EXPECT_LE(10 * run.stats.rhsEvals, explicitRun().stats.rhsEvals);
  EXPECT_EQ(run.outputCalls, run.outputPoints - 1);
}

INSTANTIATE_TEST_SUITE_P(Methods, StiffExample, ::testing::Values("ode23s", "ode23t", "ode23tb"));

}  // namespace
}  // namespace vemtor
