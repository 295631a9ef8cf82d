// The bundled example jobs run by the real program for 240 h with MaxStep 1, one case per
// method, example, tolerances and Refine: the job succeeds, every output point is recorded in
// complete result files, the printed times rise at every row (steps land on the light switches
// instead of shrinking around them below the six printed decimals), and the last row is the
// true state at 240 h within a bound times the tolerances.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/jobs/job_dir.h"
#include "app/jobs/result_tables.h"
#include "support/number_rows.h"

namespace {

using jobs::JobDir;
using jobs::Rows;

struct Case {
  std::string example;
  std::string solver;
  double relTol, absTol;
  int refine;
  double bound;  // of the final error, in units of relTol |y| + absTol
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.example << " " << c.solver << " RelTol " << c.relTol << " AbsTol " << c.absTol
      << " Refine " << c.refine;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  return c.example + "_" + c.solver + "_relTol1em" +
         std::to_string(static_cast<int>(std::lround(-std::log10(c.relTol)))) + "_refine" +
         std::to_string(c.refine);
}

// The reference row of an example at time t ("t y1 .. y21" per line, '#' lines skipped).
std::vector<double> referenceAt(const std::string& example, double t) {
  for (const std::vector<double>& row : testing_support::exampleReference(example))
    if (row[0] == t) return std::vector<double>(row.begin() + 1, row.end());
  ADD_FAILURE() << "no reference row at t = " << t << " for " << example;
  return {};
}

class ExampleJob : public ::testing::TestWithParam<Case> {};

TEST_P(ExampleJob, RecordsEveryPointAndEndsAtTheTrueState) {
  const Case& c = GetParam();
  JobDir job;
  job.copyExample(c.example);
  job.write("Settings.txt", jobs::settings(c.solver, 1, c.refine, c.relTol, c.absTol));
  const jobs::ProcessResult r = job.run({"osc", "240"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(job.returnMsg(), "");

  const std::vector<double> times = jobs::parseColumn(job.read("Time.txt"));
  const Rows data = jobs::parseTable(job.read("Data.txt"));
  ASSERT_EQ(data.size(), times.size());
  EXPECT_EQ(jobs::parseTable(job.read("LD.txt")).size(), times.size());
  // MaxStep 1: at least 240 steps, Refine points for each.
  ASSERT_GE(times.size(), c.refine * 240u + 1);
  EXPECT_EQ((times.size() - 1) % c.refine, 0u);
  EXPECT_EQ(times.front(), 0);
  EXPECT_EQ(times.back(), 240);
  for (std::size_t i = 1; i < times.size(); ++i) ASSERT_GT(times[i], times[i - 1]) << "row " << i;

  const std::vector<double> initial = referenceAt(c.example, 0),
                            final = referenceAt(c.example, 240);
  ASSERT_EQ(final.size(), 21u);
  for (std::size_t i = 0; i < 21; ++i) {
    EXPECT_NEAR(data.front()[i], initial[i], 5e-7) << "y" << i + 1 << " at 0";
    // The global error the method may make, plus the six-decimal rounding of the file.
    const double allowed = c.bound * (c.relTol * std::abs(final[i]) + c.absTol) + 5e-7;
    EXPECT_NEAR(data.back()[i], final[i], allowed) << "y" << i + 1 << " at 240";
  }
}

std::vector<Case> cases() {
  std::vector<Case> all;
  // Every method on both examples at the jobs' own tolerances.
  const std::vector<const char*> methods = {"ode45",  "ode23",  "ode113", "ode15s",
                                            "ode23s", "ode23t", "ode23tb"};
  for (const char* example : {"entrained", "stiff"})
    for (const char* solver : methods) all.push_back({example, solver, 1e-6, 1e-8, 1, 200});
  // Points inside the steps: every method on the entrained example, the implicit ones on the
  // stiff one (the explicit ones would write a million rows there).
  for (const char* solver : methods) all.push_back({"entrained", solver, 1e-6, 1e-8, 4, 200});
  for (const char* solver : {"ode15s", "ode23s", "ode23t", "ode23tb"})
    all.push_back({"stiff", solver, 1e-6, 1e-8, 4, 200});
  // The stiff one-step methods at the loose tolerances they are for.
  for (const char* solver : {"ode23s", "ode23t", "ode23tb"})
    all.push_back({"stiff", solver, 1e-4, 1e-7, 2, 100});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleJob, ::testing::ValuesIn(cases()), caseName);

}  // namespace
