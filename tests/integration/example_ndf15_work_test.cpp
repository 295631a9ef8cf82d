// "ode15s" on the bundled example jobs (240 h, MaxStep 1, light switching every 12 h, the
// model's Jacobian) at the work of a backward differentiation code that reuses its iteration
// matrix: about one Newton iterate per step, a factorisation every several steps, hardly a
// rejected step, within its error bound against the reference. Before that work it took 2.1 to
// 2.6 evaluations and 0.2 to 0.4 factorisations per step and rejected 6 to 13% of its steps
// (bench/cvode_peer_comparison.cpp measures the work against a peer at equal accuracy).
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "integration/example_reference.h"

namespace vemtor {
namespace {

struct WorkCase {
  std::string example;
  double relTol, absTol;
  double maxEvaluationsPerStep, maxFactorisationsPerStep, maxRejectedShare;
  double bound;  // of the scaled error, relative to relTol |y_ref| + absTol
};

void PrintTo(const WorkCase& c, std::ostream* os) {
  *os << c.example << " RelTol " << c.relTol << " AbsTol " << c.absTol;
}

class Ndf15Work : public ::testing::TestWithParam<WorkCase> {};

TEST_P(Ndf15Work, OneIteratePerStepAndFewFactorisations) {
  const WorkCase& c = GetParam();
  const testing::ExampleRun run =
      testing::runExample(c.example, "ode15s", c.relTol, c.absTol, 1.0, 1, 240, false);
  const auto steps = static_cast<double>(run.stats.steps);
  EXPECT_EQ(run.stats.jacobianRhsEvals, 0);  // the model's Jacobian
  EXPECT_LE(run.stats.rhsEvals, c.maxEvaluationsPerStep * steps);
  EXPECT_LE(run.stats.luDecompositions, c.maxFactorisationsPerStep * steps);
  EXPECT_LE(run.stats.failedSteps, c.maxRejectedShare * steps);
  EXPECT_LE(run.maxScaledError, c.bound)
      << "at t = " << run.worstTime << ", state " << run.worstState;
}

// Bounds about 1.5 times what the runs take today (evaluations: 1.02 to 1.12 per step;
// factorisations: 0.06 to 0.18 per step; rejected: 0 to 0.9%; scaled error 3 to 8).
INSTANTIATE_TEST_SUITE_P(Examples, Ndf15Work,
                         ::testing::Values(WorkCase{"entrained", 1e-6, 1e-8, 1.15, 0.09, 0.01, 9},
                                           WorkCase{"entrained", 1e-4, 1e-7, 1.2, 0.14, 0.015, 8},
                                           WorkCase{"stiff", 1e-6, 1e-8, 1.15, 0.15, 0.01, 5},
                                           WorkCase{"stiff", 1e-4, 1e-7, 1.2, 0.26, 0.015, 12}),
                         [](const auto& info) {
                           return info.param.example + "_RelTol1em" +
                                  std::to_string(static_cast<int>(
                                      std::lround(-std::log10(info.param.relTol))));
                         });

}  // namespace
}  // namespace vemtor
