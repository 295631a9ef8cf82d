// Rows and columns of the result files of whole jobs, and the failures that end a job at the
// solve or at the writing of its results, run as a real process.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/jobs/job_dir.h"
#include "app/jobs/result_tables.h"

namespace {

using jobs::JobDir;
using jobs::Rows;

// Codes 0, 76 and -3 are never written, so their columns keep the preallocated zeros; a code
// listed twice gives two equal columns.
TEST(ResultRows, CodesOutsideTheTableGiveZeroColumns) {
  JobDir job;
  job.copyExample("entrained");
  job.write("osc.ops", "1\n0\n76\n-3\n2\n1\n");
  job.run({"osc", "24"});
  ASSERT_EQ(job.returnMsg(), "");
  const Rows data = jobs::parseTable(job.read("Data.txt"));
  ASSERT_GT(data.size(), 24u);
  for (const auto& row : data) {
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[1], 0);
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(row[3], 0);
    EXPECT_GT(row[4], 0);
    EXPECT_EQ(row[5], row[0]);
  }
}

// 50 rows are preallocated per simulated day (none below 0.48 h); a job that records more
// keeps every row, in order, consistently across the result files.
TEST(ResultRows, MoreRowsThanPreallocatedAreAllKept) {
  struct Case {
    const char* hours;
    double maxStep, refine;
    std::size_t atLeast;  // output rows expected at the least
  };
  for (const Case& c : {Case{"0.4", 0.01, 1, 41}, Case{"24", 0.1, 4, 961}}) {
    JobDir job;
    job.copyExample("entrained");
    job.write("Settings.txt", jobs::settings("ode23", c.maxStep, c.refine));
    job.write("Temp.txt", "0 20\n");
    job.run({"osc", c.hours});
    ASSERT_EQ(job.returnMsg(), "") << c.hours;
    const std::vector<double> times = jobs::parseColumn(job.read("Time.txt"));
    const Rows data = jobs::parseTable(job.read("Data.txt"));
    EXPECT_GE(times.size(), c.atLeast) << c.hours;
    EXPECT_EQ(data.size(), times.size()) << c.hours;
    EXPECT_EQ(jobs::parseTable(job.read("LD.txt")).size(), times.size()) << c.hours;
    EXPECT_EQ(jobs::parseColumn(job.read("Temp.txt")), std::vector<double>(times.size(), 20))
        << c.hours;
    EXPECT_EQ(times.front(), 0);
    EXPECT_EQ(times.back(), std::stod(c.hours));
    for (std::size_t k = 1; k < times.size(); ++k) {
      EXPECT_GE(times[k], times[k - 1]) << c.hours << " line " << k + 1;
      EXPECT_GT(data[k][0], 0) << c.hours << " line " << k + 1;  // no row left at zero
    }
  }
}

TEST(ResultRows, UnknownSolverNameEndsTheJobWithoutResults) {
  for (const char* name : {"ODE45", "ode45 ", "ode4"}) {
    JobDir job;
    job.copyExample("entrained");
    job.write("Settings.txt", jobs::settings(name));
    job.run({"osc", "24"});
    const std::string msg = job.returnMsg();
    EXPECT_NE(msg.find(std::string("\"") + name + "\""), std::string::npos) << msg;
    EXPECT_NE(msg.find("\"ode15s\""), std::string::npos) << msg;
    EXPECT_FALSE(job.exists("Time.txt"));
    EXPECT_FALSE(job.exists("Data.txt"));
  }
}

}  // namespace
