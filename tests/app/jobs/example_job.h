#pragma once
// An example job run by the real program for 240 h with MaxStep 1 and Refine 2: the job must
// succeed, record every output point, and end with states near the example's reference.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/jobs/job_dir.h"
#include "support/number_rows.h"

namespace jobs {

struct ExampleJobCase {
  std::string example;
  std::string solver;
  std::string relt, abst;  // as written in Settings.txt
  // Whether the time column must rise at every row; where steps across a light switch can be
  // shorter than its six decimals, rows may only repeat a time.
  bool timesStrictlyRise;
};

inline void expectExampleJobEndsNearTheReference(const ExampleJobCase& c) {
  using testing_support::numberRowsOf;
  JobDir job;
  job.copyExample(c.example);
  job.write("Settings.txt", "solver=" + c.solver + "\nrelt=" + c.relt + "\nabst=" + c.abst +
                                "\nmaxStep=1\nrefine=2\n");
  const ProcessResult r = job.run({"osc", "240"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(job.returnMsg(), "");

  const auto time = numberRowsOf(job.read("Time.txt"));
  const auto data = numberRowsOf(job.read("Data.txt"));
  ASSERT_GE(time.size(), 2 * 240u + 1);  // MaxStep 1, two points per step
  EXPECT_EQ(time.size() % 2, 1u);
  ASSERT_EQ(data.size(), time.size());
  EXPECT_EQ(time.front()[0], 0.0);
  EXPECT_EQ(time.back()[0], 240.0);
  for (std::size_t i = 1; i < time.size(); ++i) {
    if (c.timesStrictlyRise) {
      ASSERT_GT(time[i][0], time[i - 1][0]) << i;
    } else {
      ASSERT_GE(time[i][0], time[i - 1][0]) << i;
    }
  }

  // Output codes 1 to 16 are the first 16 states; the reference row of t = 240 is the last.
  const std::vector<double> yRef = testing_support::exampleReference(c.example).back();
  ASSERT_EQ(yRef[0], 240.0);
  const double relTol = std::stod(c.relt), absTol = std::stod(c.abst);
  for (std::size_t k = 1; k <= 16; ++k) {
    // 100 times the tolerance, plus the rounding of the six decimals written.
    const double allowed = 100 * (relTol * std::abs(yRef[k]) + absTol) + 5e-7;
    EXPECT_NEAR(data.back()[k - 1], yRef[k], allowed) << "state " << k;
  }
}

}  // namespace jobs
