// Parameter and state perturbations through a whole job, run as a real process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/jobs/job_dir.h"
#include "app/jobs/result_tables.h"

namespace {

using jobs::JobDir;
using jobs::Rows;

double exampleParameter(std::size_t k) {
  std::ifstream in(std::string(VEMTOR_EXAMPLES) + "/entrained/Params.txt");
  double v = NAN;
  for (std::size_t i = 0; i < k && in >> v; ++i) {
  }
  return v;
}

void stateJob(const JobDir& job) {
  job.copyExample("entrained");
  job.write("osc.ops", jobs::stateCodes());
}

// Parameter 86 (output code 71, read by no equation) gets a window from 6 to 18 (factor 0.5),
// one that opens at 30 and never closes (+2) and one with equal ends that never acts;
// parameter 12 is halved from 24 to 36.
TEST(PerturbationJobs, ParameterWindowsOpenCloseAndNeverClose) {
  JobDir job;
  stateJob(job);
  job.write("osc.ops", jobs::stateCodes() + "71\n");
  job.write("osc.pmpt", "86 6 18 0.5 f\n86 30 20 2 p\n86 40 40 100 a\n12 24 36 0.5 f\n");
  job.run({"osc", "48"});
  ASSERT_EQ(job.returnMsg(), "");
  const std::vector<double> times = jobs::parseColumn(job.read("Time.txt"));
  const Rows data = jobs::parseTable(job.read("Data.txt"));
  const std::string paramVals = job.read("ParamVals.txt");
  ASSERT_EQ(paramVals.substr(0, paramVals.find('\n') + 1), "12.000000\t86.000000\t\n");
  const Rows params = jobs::parseTable(paramVals.substr(paramVals.find('\n') + 1));
  ASSERT_EQ(params.size(), times.size());
  ASSERT_EQ(data.size(), times.size());
  EXPECT_TRUE(job.exists("osc.pmpt"));

  const double p12 = exampleParameter(12), p86 = exampleParameter(86);
  std::size_t checked = 0;
  for (std::size_t k = 0; k < times.size(); ++k) {
    const double t = times[k];
    EXPECT_EQ(data[k][21], params[k][1]) << "code 71 and ParamVals disagree at t " << t;
    if (jobs::nearAny(t, {6, 18, 24, 30, 36, 40})) continue;
    ++checked;
    const double expected12 = t >= 24 && t < 36 ? p12 * 0.5 : p12;
    const double expected86 = (t >= 6 && t < 18 ? p86 * 0.5 : p86) + (t >= 30 ? 2 : 0);
    EXPECT_NEAR(params[k][0], expected12, 5e-7) << "t " << t;
    EXPECT_NEAR(params[k][1], expected86, 5e-7) << "t " << t;
  }
  EXPECT_GT(checked, times.size() / 2);

  // Up to the first window that changes the equations the solution is that of the job without
  // it (whose windows on parameter 86 are breakpoints as well, so both take the same steps).
  JobDir plain;
  stateJob(plain);
  plain.write("osc.pmpt", "86 6 18 0.5 f\n86 30 20 2 p\n86 40 40 100 a\n");
  plain.run({"osc", "48"});
  const std::vector<double> plainTimes = jobs::parseColumn(plain.read("Time.txt"));
  const Rows plainData = jobs::parseTable(plain.read("Data.txt"));
  std::size_t same = 0;
  for (; same < times.size() && times[same] < 23; ++same) {
    ASSERT_EQ(times[same], plainTimes[same]);
    ASSERT_EQ(std::vector<double>(data[same].begin(), data[same].begin() + 21), plainData[same])
        << "t " << times[same];
  }
  EXPECT_GT(same, 20u);
  EXPECT_NE(data.back()[0], plainData.back()[0]);
}

// Index of the last row of the segment that ends at `end`: the row printed with that time that
// is followed by the first row of the next segment, found from `from` on.
std::size_t segmentEnd(const std::vector<double>& times, double end, std::size_t from) {
  for (std::size_t k = from; k + 1 < times.size(); ++k)
    if (times[k] == end && times[k + 1] != end) return k;
  ADD_FAILURE() << "no segment ends at " << end;
  return times.size() - 1;
}

// State records at 12 (two at the same time, acting in file order), 24 (set below 0, clamped),
// 36 and 35.75 (out of order: the segment [36 35.75] runs backward).
TEST(PerturbationJobs, StatePerturbationsSplitTheRunIntoSegments) {
  JobDir job;
  stateJob(job);
  job.write("osc.stpt", "5 12 2 f\n5 12 -0.5 p\n1 24 -5 a\n5 36 0.01 p\n3 35.75 1.5 f\n");
  job.run({"osc", "48"});
  ASSERT_EQ(job.returnMsg(), "");
  EXPECT_TRUE(job.exists("osc.stpt"));
  const std::vector<double> times = jobs::parseColumn(job.read("Time.txt"));
  const Rows y = jobs::parseTable(job.read("Data.txt"));
  ASSERT_EQ(y.size(), times.size());
  EXPECT_EQ(times.front(), 0);
  EXPECT_EQ(times.back(), 48);

  const std::size_t at12 = segmentEnd(times, 12, 0);
  const std::size_t at24 = segmentEnd(times, 24, at12);
  const std::size_t at36 = segmentEnd(times, 36, at24);
  const std::size_t at3575 = segmentEnd(times, 35.75, at36);
  // Times rise inside every forward segment and fall inside the backward one.
  for (std::size_t k = 1; k < times.size(); ++k) {
    if (k > at36 && k <= at3575) EXPECT_LT(times[k], times[k - 1]) << "line " << k + 1;
    else EXPECT_GE(times[k], times[k - 1]) << "line " << k + 1;
  }
  // Each first point after a segment start shows the perturbed state (the first step is short).
  EXPECT_NEAR(y[at12 + 1][4], y[at12][4] * 2 - 0.5, 0.03);
  EXPECT_GE(y[at24 + 1][0], 0);
  EXPECT_LT(y[at24 + 1][0], 0.03);
  EXPECT_NEAR(y[at36 + 1][4], y[at36][4] + 0.01, 0.003);
  EXPECT_NEAR(y[at3575 + 1][2], y[at3575][2] * 1.5, 0.01);
}

// Schedules written by a script that adds 1.2 h per pulse: the tenth time comes out as
// 11.999999999999998, two units in the last place short of lights-off at 12, and the others a
// unit or so beside what a person would write. Every method lands on both times; the results
// match those of the same schedule with its times rounded to 1e-9 h.
TEST(PerturbationJobs, TimesComputedByAScriptBesideALightSwitch) {
  const auto schedule = [](bool rounded, bool windows) {
    std::string text;
    double t = 0;
    char line[96];
    for (int k = 0; k < 10; ++k) {
      t += 1.2;
      const double at = rounded ? std::round(t * 1e9) / 1e9 : t;
      if (windows) std::snprintf(line, sizeof line, "12 %.17g %.17g 2 f\n", at, at + 0.5);
      else std::snprintf(line, sizeof line, "5 %.17g 0.1 p\n", at);
      text += line;
    }
    return text;
  };
  for (const std::string method : {"ode45", "ode113", "ode15s", "ode23s"})
    for (const bool windows : {true, false}) {
      SCOPED_TRACE(method + (windows ? " .pmpt" : " .stpt"));
      Rows last[2];
      for (const bool rounded : {false, true}) {
        JobDir job;
        job.copyExample("entrained");
        job.write("Settings.txt",
                  "solver=" + method + "\nrelt=1e-6\nabst=1e-8\nmaxStep=1\nrefine=1\n");
        job.write(windows ? "osc.pmpt" : "osc.stpt", schedule(rounded, windows));
        job.run({"osc", "24"});
        ASSERT_EQ(job.returnMsg(), "");
        last[rounded] = jobs::parseTable(job.read("Data.txt"));
        ASSERT_FALSE(last[rounded].empty());
      }
      for (std::size_t j = 0; j < 21; ++j)
        EXPECT_NEAR(last[0].back()[j], last[1].back()[j],
                    1e-4 * (1e-3 + std::abs(last[1].back()[j])))
            << "state " << j + 1;
    }
}

}  // namespace
