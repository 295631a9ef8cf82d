/*
 * Drives runSolver over lists of time segments with an output function that notes what the
 * integrator shows it and then passes the call on to WriteData. The notes show the state each
 * segment starts and ends with, and the recorder's rows in the context are checked against the
 * number of output calls. Wrong solver names and wrong state counts must fail with a
 * runtime_error.
 */
#include "integration/run_solver.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "integration/write_data.h"
#include "model/model_fixture.h"

namespace {

using vemtor::Matrix;
using vemtor::RunContext;

// Matrix rows count from 1, hence the r + 1.
Matrix spans(const std::vector<std::pair<double, double>>& rows) {
  Matrix m;
  for (std::size_t r = 0; r < rows.size(); ++r) m.setRow(r + 1, {rows[r].first, rows[r].second});
  return m;
}

RunContext exampleJob() {
  RunContext ctx = vemtor::testing::contextWithLight({1});
  ctx.LD_DEF.appendRow({12, 0});
  ctx.OPREQUIRED = {1, 2, 3};
  ctx.OUTPUT.assign(3, 0.0);
  return ctx;
}

// What the integrator shows the output function, segment by segment.
struct Segment {
  std::vector<double> initState;  // the state handed over with "init"
  std::vector<double> lastState;  // the state of the last output point
  std::size_t outputCalls = 0;    // empty-flag calls
};

// The output function holds references to both arguments, so they must outlive the options, and
// ctx must be the context given to runSolver or the rows would land elsewhere.
vemtor::IntegratorOptions recordingOptions(RunContext& ctx, std::vector<Segment>& segments) {
  vemtor::IntegratorOptions o;
  o.Refine = 2;
  o.MaxStep = 1;
  o.RelTol = 1e-6;
  o.AbsTol = 1e-8;
  o.OutputFcn = [&ctx, &segments](double t, const std::vector<double>& y, const std::string& flag) {
    // The state serves as lastState too until the first output point replaces it.
    if (flag == "init") segments.push_back({y, y, 0});
    if (flag.empty()) {
      segments.back().lastState = y;
      ++segments.back().outputCalls;
    }
    return vemtor::WriteData(ctx, t, y, flag);
  };
  return o;
}

TEST(RunSolver, NameThatMatchesNothingIsReportedWithTheValidNames) {
  // Names must match exactly: case, surrounding blanks and a trailing carriage return all count.
  for (const char* name : {"Ode45", " ode45", "ode45 ", "ode45\r", "", "bvp4C", "ode15S", "rk4"}) {
    for (const bool withSegments : {true, false}) {
      RunContext ctx = exampleJob();
      std::vector<Segment> segments;
      // The name is checked even when there is no segment to integrate.
      const Matrix timespans = withSegments ? spans({{0, 1}}) : Matrix(0, 2);
      try {
        vemtor::runSolver(ctx, name, recordingOptions(ctx, segments), timespans,
                          vemtor::testing::exampleStates());
        FAIL() << "no error for \"" << name << "\"";
      } catch (const std::runtime_error& e) {
        const std::string msg = e.what();
        // Only the first five characters are looked for, so how the message shows the trailing
        // carriage return of "ode45\r" is left open.
        EXPECT_NE(msg.find("solver \"" + std::string(name).substr(0, 5)), std::string::npos) << msg;
        for (const char* valid : {"\"ode45\"", "\"ode23\"", "\"ode113\"", "\"ode15s\"",
                                  "\"ode23s\"", "\"ode23t\"", "\"ode23tb\"", "\"bvp4c\""})
          EXPECT_NE(msg.find(valid), std::string::npos) << msg;
      }
      // The error comes before any "init" call, so nothing has been recorded.
      EXPECT_TRUE(segments.empty());
      EXPECT_FALSE(ctx.NextRow);
    }
  }
}

TEST(RunSolver, NoSegmentsIntegrateNothing) {
  RunContext ctx = exampleJob();
  ctx.STATE_PET = {{1, 0, 5, 'a'}};
  std::vector<Segment> segments;
  EXPECT_EQ(vemtor::runSolver(ctx, "ode45", recordingOptions(ctx, segments), Matrix(0, 2),
                              vemtor::testing::exampleStates()),
            0);
  EXPECT_TRUE(segments.empty());
  EXPECT_FALSE(ctx.NextRow);
}

// Segments [0 2], [2 3], [3 2.5] (backward) and [2.5 4]: the perturbations due at each start
// act on the previous segment's last state, the count is the recorder's row count, and the
// caller's state is left alone.
TEST(RunSolver, CarriesTheStateAcrossSegmentsAndCountsRecordedRows) {
  RunContext ctx = exampleJob();
  // Each entry holds a state number from 1, a time, a value and an operation: 'a' sets the state,
  // 'f' multiplies it and 'p' adds to it.
  ctx.STATE_PET = {{1, 2, 0.25, 'a'}, {2, 2, 2, 'f'}, {2, 2, -0.1, 'p'}, {3, 2.5, -1, 'a'}};
  const std::vector<double> y0 = vemtor::testing::exampleStates();
  const std::vector<double> y0Copy = y0;
  for (const char* method : {"ode45", "ode23"}) {
    // A fresh copy for each method, so the rows recorded by "ode45" do not count towards "ode23".
    RunContext job = ctx;
    std::vector<Segment> segments;
    const double val = vemtor::runSolver(job, method, recordingOptions(job, segments),
                                         spans({{0, 2}, {2, 3}, {3, 2.5}, {2.5, 4}}), y0);
    ASSERT_EQ(segments.size(), 4u) << method;
    EXPECT_EQ(segments[0].initState, y0Copy);

    std::vector<double> expected = segments[0].lastState;
    expected[0] = 0.25;
    // Both entries for state 2 act in list order: a value of 1 becomes 2 and then 1.9, where
    // adding first would give 1.8.
    expected[1] = expected[1] * 2 - 0.1;
    EXPECT_EQ(segments[1].initState, expected) << method;

    // No perturbation is due at time 3, so the state passes over unchanged, even into the backward
    // segment.
    EXPECT_EQ(segments[2].initState, segments[1].lastState) << method;
    expected = segments[2].lastState;
    expected[2] = 0;  // set to -1, clamped
    EXPECT_EQ(segments[3].initState, expected) << method;

    // The 1 is the row of the job's start; the later segments' starts add no row, as they repeat
    // the time at which the segment before ended.
    std::size_t rows = 1;
    for (const Segment& s : segments) rows += s.outputCalls;
    EXPECT_EQ(val, static_cast<double>(rows)) << method;
    ASSERT_TRUE(job.NextRow);
    EXPECT_EQ(*job.NextRow, val) << method;
    EXPECT_EQ(job.TIME_POINTS.rows(), rows) << method;
    EXPECT_EQ(job.TIME_POINTS.at(rows, 1), 4.0) << method;
    EXPECT_EQ(y0, y0Copy);
  }
}

TEST(RunSolver, InitialStateMustHoldTheModelsStates) {
  // One state too few and one too many for the model's 21; resize drops the last or appends 0.5.
  for (const std::size_t n : {20u, 22u}) {
    RunContext ctx = exampleJob();
    std::vector<Segment> segments;
    std::vector<double> y0 = vemtor::testing::exampleStates();
    y0.resize(n, 0.5);
    try {
      vemtor::runSolver(ctx, "ode45", recordingOptions(ctx, segments), spans({{0, 1}}), y0);
      FAIL() << "no error for " << n << " states";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("States.txt"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
