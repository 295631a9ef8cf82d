// The methods on the bundled example jobs (240 h, MaxStep 1, light switching every 12 h)
// against their independently computed reference states, one case per method, example,
// tolerances and Refine: the error bound in units of the tolerance, and where a method is meant
// to be cheaper than "ode45" on the same job and tolerances, by how much.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "integration/example_reference.h"

namespace vemtor {
namespace {

struct Case {
  std::string example;
  std::string method;
  double relTol, absTol;
  int refine;
  double bound;  // of the scaled error, relative to relTol |y_ref| + absTol
  // 0, or the largest share of the evaluations of "ode45" on the same job and tolerances.
  double shareOfOde45;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.example << " " << c.method << " RelTol " << c.relTol << " AbsTol " << c.absTol
      << " Refine " << c.refine;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  return c.example + "_" + c.method + "_relTol1em" +
         std::to_string(static_cast<int>(std::lround(-std::log10(c.relTol)))) + "_refine" +
         std::to_string(c.refine);
}

void report(const Case& c, const testing::ExampleRun& run) {
  std::cout << c.example << " " << c.method << " RelTol " << c.relTol << " Refine " << c.refine
            << ": max scaled error " << run.maxScaledError << " (t = " << run.worstTime
            << ", state " << run.worstState << "), " << run.stats.rhsEvals << " evaluations ("
            << run.stats.jacobianRhsEvals << " on " << run.stats.jacobianEvals << " Jacobians), "
            << run.stats.steps << " steps, " << run.stats.failedSteps << " rejected, "
            << run.stats.luDecompositions << " LU\n";
}

// Evaluations of "ode45" on an example at the given tolerances (each run once).
long ode45Evaluations(const std::string& example, double relTol, double absTol) {
  static std::map<std::tuple<std::string, double, double>, long> done;
  const auto key = std::make_tuple(example, relTol, absTol);
  if (!done.count(key))
    done[key] = testing::runExample(example, "ode45", relTol, absTol, 1.0, 1).stats.rhsEvals;
  return done[key];
}

class ExampleMethods : public ::testing::TestWithParam<Case> {};

TEST_P(ExampleMethods, StaysWithinTheBoundOfTheReference) {
  const Case& c = GetParam();
  const testing::ExampleRun run =
      testing::runExample(c.example, c.method, c.relTol, c.absTol, 1.0, c.refine);
  report(c, run);
  EXPECT_EQ(run.rowsCompared, 481u);
  EXPECT_LE(run.maxScaledError, c.bound)
      << "at t = " << run.worstTime << ", state " << run.worstState;
  // MaxStep 1 over 240 h: at least 240 steps, and Refine r points for each.
  EXPECT_GE(run.stats.steps, 240);
  EXPECT_EQ(run.outputPoints, static_cast<std::size_t>(c.refine * run.stats.steps + 1));
  EXPECT_EQ(run.outputCalls, run.outputPoints - 1);
  if (c.shareOfOde45 > 0) {
    EXPECT_LE(run.stats.rhsEvals, c.shareOfOde45 * ode45Evaluations(c.example, c.relTol, c.absTol));
  }
}

// Bounds about 1.5 times what each method reaches today, with the steps landing on the light
// switches. At the jobs' tolerances the aim is 30 for "ode45", "ode23", "ode113" and "ode15s",
// 50 for the second-order stiff methods; "ode23t" on the entrained example and the three
// second-order stiff methods on the stiff one stay above it (their worst errors sit 3 to 4.5 h
// after the first switch on the entrained one, at the end of the first 12 h, its transient, on
// the stiff one, not at the switches).
const std::vector<Case> kCases = {
    {"entrained", "ode45", 1e-6, 1e-8, 1, 1, 0},
    {"entrained", "ode45", 1e-6, 1e-8, 4, 1, 0},
    {"entrained", "ode23", 1e-6, 1e-8, 1, 25, 0},
    {"entrained", "ode23", 1e-6, 1e-8, 4, 25, 0},
    {"entrained", "ode113", 1e-6, 1e-8, 1, 8, 0},
    {"entrained", "ode113", 1e-6, 1e-8, 4, 8, 0},
    {"entrained", "ode15s", 1e-6, 1e-8, 1, 21, 0},
    {"entrained", "ode23s", 1e-6, 1e-8, 1, 42, 0},
    {"entrained", "ode23t", 1e-6, 1e-8, 1, 75, 0},
    {"entrained", "ode23tb", 1e-6, 1e-8, 1, 50, 0},
    // At a tight tolerance the multistep method pays off on the smooth job.
    {"entrained", "ode45", 1e-9, 1e-11, 1, 1, 0},
    {"entrained", "ode113", 1e-9, 1e-11, 1, 7, 0.7},
    // On the stiff job the stiff methods need a tenth of the evaluations, Jacobians included.
    {"stiff", "ode15s", 1e-6, 1e-8, 1, 18, 0.1},
    {"stiff", "ode15s", 1e-6, 1e-8, 4, 18, 0.1},
    {"stiff", "ode23s", 1e-6, 1e-8, 1, 90, 0.25},
    {"stiff", "ode23t", 1e-6, 1e-8, 1, 240, 0.1},
    {"stiff", "ode23tb", 1e-6, 1e-8, 1, 190, 0.1},
    {"stiff", "ode23s", 1e-4, 1e-7, 1, 20, 0.1},
    {"stiff", "ode23t", 1e-4, 1e-7, 1, 45, 0.1},
    {"stiff", "ode23tb", 1e-4, 1e-7, 1, 40, 0.1},
};

INSTANTIATE_TEST_SUITE_P(Examples, ExampleMethods, ::testing::ValuesIn(kCases), caseName);

}  // namespace
}  // namespace vemtor
