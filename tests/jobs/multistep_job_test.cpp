// The example jobs run by the real program with the multistep methods, "ode15s" on the stiff
// example and "ode113" on the entrained one, at the jobs' tolerances with Refine 2: the job
// succeeds, every output point is recorded, and the states at the end agree with the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jobs/job_dir.h"

namespace {

std::vector<std::vector<double>> rowsOf(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

struct JobCase {
  std::string example;
  std::string solver;
};

class MultistepJob : public ::testing::TestWithParam<JobCase> {};

TEST_P(MultistepJob, RecordsEveryPointAndEndsNearTheReference) {
  const JobCase& c = GetParam();
  jobs::JobDir job;
  job.copyExample(c.example);
  job.write("Settings.txt", "solver=" + c.solver + "\nrelt=1e-6\nabst=1e-8\nmaxStep=1\nrefine=2\n");
  const jobs::ProcessResult r = job.run({"osc", "240"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(job.returnMsg(), "");

  const auto time = rowsOf(job.read("Time.txt"));
  const auto data = rowsOf(job.read("Data.txt"));
  ASSERT_GE(time.size(), 2 * 240u + 1);  // MaxStep 1, two points per step
  EXPECT_EQ(time.size() % 2, 1u);
  ASSERT_EQ(data.size(), time.size());
  EXPECT_EQ(time.front()[0], 0.0);
  EXPECT_EQ(time.back()[0], 240.0);
  // Steps across a light switch can be shorter than the six decimals of the time column.
  for (std::size_t i = 1; i < time.size(); ++i) ASSERT_GE(time[i][0], time[i - 1][0]) << i;

  // Output codes 1 to 16 are the first 16 states; the reference row of t = 240 is the last.
  std::ifstream refFile(std::string(VEMTOR_TEST_DATA) + "/" + c.example + ".reference.tsv");
  std::stringstream ref;
  ref << refFile.rdbuf();
  const std::vector<double> yRef = rowsOf(ref.str()).back();
  ASSERT_EQ(yRef[0], 240.0);
  for (std::size_t k = 1; k <= 16; ++k) {
    // 100 times the tolerance, plus the rounding of the six decimals written.
    const double allowed = 100 * (1e-6 * std::abs(yRef[k]) + 1e-8) + 5e-7;
    EXPECT_NEAR(data.back()[k - 1], yRef[k], allowed) << "state " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, MultistepJob,
                         ::testing::Values(JobCase{"stiff", "ode15s"},
                                           JobCase{"entrained", "ode113"}),
                         [](const auto& info) { return info.param.solver; });

}  // namespace
