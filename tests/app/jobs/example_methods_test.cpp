// The bundled example jobs with each of the seven integration methods, run as a real process:
// complete result files whose last row is the true state at 240 h to the tolerances asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "app/jobs/job_dir.h"
#include "app/jobs/result_tables.h"
#include "support/number_rows.h"

namespace {

using jobs::JobDir;
using jobs::Rows;

// The reference row of an example at time t ("t y1 .. y21" per line, '#' lines skipped).
std::vector<double> referenceAt(const std::string& example, double t) {
  for (const std::vector<double>& row : testing_support::exampleReference(example))
    if (row[0] == t) return std::vector<double>(row.begin() + 1, row.end());
  ADD_FAILURE() << "no reference row at t = " << t << " for " << example;
  return {};
}

class ExampleMethods : public ::testing::TestWithParam<std::tuple<std::string, std::string>> {};

TEST_P(ExampleMethods, RunsTheExampleToTheTrueFinalState) {
  const auto [example, method] = GetParam();
  const double relTol = 1e-6, absTol = 1e-8;
  JobDir job;
  job.copyExample(example);
  job.write("Settings.txt", jobs::settings(method, 1, 1, relTol, absTol));
  job.run({"osc", "240"});
  ASSERT_EQ(job.returnMsg(), "");
  const std::vector<double> times = jobs::parseColumn(job.read("Time.txt"));
  const Rows data = jobs::parseTable(job.read("Data.txt"));
  ASSERT_EQ(data.size(), times.size());
  EXPECT_EQ(jobs::parseTable(job.read("LD.txt")).size(), times.size());
  EXPECT_EQ(times.front(), 0);
  EXPECT_EQ(times.back(), 240);

  const std::vector<double> initial = referenceAt(example, 0), final = referenceAt(example, 240);
  ASSERT_EQ(final.size(), 21u);
  for (std::size_t i = 0; i < 21; ++i) {
    EXPECT_NEAR(data.front()[i], initial[i], 5e-7) << "y" << i + 1 << " at 0";
    // The global error the method may make, plus the six-decimal rounding of the file.
    const double allowed = 200 * (relTol * std::abs(final[i]) + absTol) + 5e-7;
    EXPECT_NEAR(data.back()[i], final[i], allowed) << "y" << i + 1 << " at 240";
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllMethods, ExampleMethods,
    ::testing::Combine(::testing::Values(std::string("entrained"), std::string("stiff")),
                       ::testing::Values(std::string("ode45"), std::string("ode23"),
                                         std::string("ode113"), std::string("ode15s"),
                                         std::string("ode23s"), std::string("ode23t"),
                                         std::string("ode23tb"))),
    [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param); });

}  // namespace
