// Warnings about settings lines and the statistics line, run as a real process: standard
// error only, never a failure, never in "ReturnMsg.txt", results unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "app/jobs/job_dir.h"

namespace {

using jobs::JobDir;

struct JobRun {
  jobs::ProcessResult process;
  std::string time, data, returnMsg;
};

// Appends the extra lines to the example's own settings, runs 48 h and copies the results out,
// because the JobDir ends with this function.
JobRun exampleJob(const std::string& extraSettings) {
  JobDir job;
  job.copyExample("entrained");
  job.write("Settings.txt", job.read("Settings.txt") + extraSettings);
  JobRun r{job.run({"osc", "48"}), "", "", ""};
  r.time = job.read("Time.txt");
  r.data = job.read("Data.txt");
  r.returnMsg = job.returnMsg();
  return r;
}

TEST(DiagnosticsJob, UnknownKeysAndBlanksWarnOnStandardErrorOnly) {
  const JobRun plain = exampleJob("");
  EXPECT_EQ(plain.process.err, "");
  // Keys are case-sensitive: "relT" and "NMAX" are near misses of "relt" and "NMax". Comparing
  // with the plain run below shows that none of the three lines changed the results, as a
  // tolerance of 1 could.
  const JobRun warned = exampleJob("relT=1\nabst = 1\nNMAX=3\n");
  EXPECT_EQ(warned.process.exitCode, 0);
  EXPECT_EQ(warned.returnMsg, "");
  EXPECT_EQ(warned.time, plain.time);
  EXPECT_EQ(warned.data, plain.data);
  const std::string& err = warned.process.err;
  EXPECT_NE(err.find("warning: Settings.txt: unknown key \"relT\" is ignored; the closest known "
                     "key is \"relt\""),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("blanks around \"=\" in the line \"abst = 1\""), std::string::npos) << err;
  EXPECT_NE(err.find("closest known key is \"NMax\""), std::string::npos) << err;
}

TEST(DiagnosticsJob, StatisticsLineOnlyWhenAskedFor) {
  EXPECT_EQ(exampleJob("").process.err, "");
  for (const char* other : {"0", "yes"}) {
    // Set in the test's own environment, from which the job's process inherits it.
    setenv("VEMTOR_06_STATS", other, 1);
    EXPECT_EQ(exampleJob("").process.err, "") << other;
  }
  setenv("VEMTOR_06_STATS", "1", 1);
  const JobRun r = exampleJob("");
  // Removed before the checks, so that a failing ASSERT cannot leave it set for later tests.
  unsetenv("VEMTOR_06_STATS");
  const std::regex line(
      "vemtor_06 stats: method=ode45 steps=([0-9]+) failed_steps=[0-9]+ evaluations=([0-9]+) "
      "jacobians=0 lu_factorizations=0 rows=([0-9]+) seconds=[0-9]+\\.[0-9]{3}\n");
  std::smatch m;
  // regex_match must cover all of standard error, so a warning or a second line would fail here.
  ASSERT_TRUE(std::regex_match(r.process.err, m, line)) << r.process.err;
  const long steps = std::stol(m[1]), evaluations = std::stol(m[2]);
  EXPECT_GT(steps, 48);               // maxStep 1 over 48 h
  EXPECT_GE(evaluations, 6 * steps);  // six stages a step (the seventh is the next first)
  EXPECT_EQ(std::stoul(m[3]), static_cast<unsigned long>(steps + 1));  // refine 1, plus t0
  // Counting line ends ties the reported rows to the file; the last row needs its line end too.
  std::size_t lines = 0;
  for (const char c : r.time) lines += c == '\n';
  EXPECT_EQ(std::stoul(m[3]), lines);
}

}  // namespace
