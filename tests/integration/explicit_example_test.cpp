// "ode45" and "ode23" on the bundled example job (240 h, light switching every 12 h) against
// its independently computed reference states.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "integration/example_reference.h"

namespace vemtor {
namespace {

struct Case {
  std::string method;
  int refine;
};

class ExplicitExample : public ::testing::TestWithParam<Case> {};

TEST_P(ExplicitExample, StaysWithin200TimesTheToleranceOfTheReference) {
  const Case& c = GetParam();
  const testing::ExampleRun run =
      testing::runExample("entrained", c.method, 1e-6, 1e-8, 1.0, c.refine);
  EXPECT_EQ(run.rowsCompared, 481u);
  EXPECT_LE(run.maxScaledError, 200.0)
      << "at t = " << run.worstTime << ", state " << run.worstState;
  // MaxStep 1 over 240 h: at least 240 steps, and Refine r points for each.
  EXPECT_GE(run.stats.steps, 240);
  EXPECT_EQ(run.outputPoints, static_cast<std::size_t>(c.refine * run.stats.steps + 1));
  EXPECT_EQ(run.outputCalls, run.outputPoints - 1);
  std::cout << c.method << " Refine " << c.refine << ": max scaled error " << run.maxScaledError
            << " (t = " << run.worstTime << ", state " << run.worstState << "), "
            << run.stats.rhsEvals << " evaluations, " << run.stats.steps << " steps, "
            << run.stats.failedSteps << " rejected\n";
}

INSTANTIATE_TEST_SUITE_P(Methods, ExplicitExample,
                         ::testing::Values(Case{"ode45", 1}, Case{"ode45", 4}, Case{"ode23", 1},
                                           Case{"ode23", 4}),
                         [](const auto& info) {
                           return info.param.method + "_refine" + std::to_string(info.param.refine);
                         });

}  // namespace
}  // namespace vemtor
