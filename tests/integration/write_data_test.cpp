#include "integration/write_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "job/result_bound.h"

namespace {

using vemtor::RunContext;
using vemtor::WriteData;

const std::vector<double> kState(21, 0.5);

// A context as the run driver leaves it before the solve: tables preallocated with `rows`
// zero rows, two light columns, a temperature and parameters 2 and 5 perturbed.
RunContext preallocated(std::size_t rows) {
  RunContext ctx;
  ctx.HAS_LD = 2;
  ctx.HAS_TEMP = 1;
  ctx.PETURBED_PARAMS = {2, 5};
  ctx.RESULTS = vemtor::Matrix(rows, 3);
  ctx.TIME_POINTS = vemtor::Matrix(rows, 1);
  ctx.LD_CYCLE = vemtor::Matrix(rows, 2);
  ctx.TEMP_CYCLE = vemtor::Matrix(rows, 1);
  ctx.PARAMETERS = vemtor::Matrix(rows, 2);
  return ctx;
}

// What a model evaluation would leave behind; `k` makes each evaluation's values distinct.
void evaluate(RunContext& ctx, double k) {
  ctx.OUTPUT = {k, 10 * k, -k};
  ctx.LD_VAL = {k, 1 - k};
  ctx.TEMP_VAL = 20 + k;
  ctx.P = {1, 2 * k, 3, 4, 5 * k, 6};
}

void expectRow(const RunContext& ctx, std::size_t row, double t, double k) {
  EXPECT_EQ(ctx.TIME_POINTS.at(row, 1), t) << "row " << row;
  EXPECT_EQ(ctx.RESULTS.row(row), (std::vector<double>{k, 10 * k, -k})) << "row " << row;
  EXPECT_EQ(ctx.LD_CYCLE.row(row), (std::vector<double>{k, 1 - k})) << "row " << row;
  EXPECT_EQ(ctx.TEMP_CYCLE.at(row, 1), 20 + k) << "row " << row;
  EXPECT_EQ(ctx.PARAMETERS.row(row), (std::vector<double>{2 * k, 5 * k})) << "row " << row;
}

// Row 1 holds the evaluation at the start of the first segment and is stamped with that time
// (a negative zero is stamped 0).
TEST(WriteData, FirstInitRecordsRowOneAtTheStartTime) {
  for (const double start : {-5.0, 0.0, -0.0}) {
    RunContext ctx = preallocated(4);
    evaluate(ctx, 3);
    EXPECT_EQ(WriteData(ctx, start, kState, "init"), 0);
    ASSERT_TRUE(ctx.NextRow && ctx.i);
    EXPECT_EQ(*ctx.NextRow, 1);
    EXPECT_EQ(*ctx.i, 1);
    expectRow(ctx, 1, start, 3);
    EXPECT_EQ(std::signbit(ctx.TIME_POINTS.at(1, 1)), start < 0) << start;
    EXPECT_EQ(ctx.TIME_POINTS.rows(), 4u);
  }
}

// A row that would take the result files past their bound ends the job before it is stored;
// the message names the bound.
TEST(WriteData, ARowBeyondTheResultBoundEndsTheJob) {
  RunContext ctx = preallocated(0);
  evaluate(ctx, 1);
  WriteData(ctx, 0, kState, "init");
  // One row holds 1 + 3 + 2 + 1 + 2 = 9 values, and the "ParamVals.txt" header 2 more.
  ctx.NextRow = static_cast<double>((vemtor::kMaxResultValues - 2) / 9);  // the last row within
  try {
    WriteData(ctx, 2, kState, "");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("more than 100000000 values"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ctx.RESULTS.rows(), 1u);
  EXPECT_EQ(ctx.TIME_POINTS.rows(), 1u);
}

// Three segments: the later "init" calls record nothing, so each segment's first point (the
// previous segment's end) appears once; flags other than "" and "init" are ignored.
TEST(WriteData, LaterInitCallsAndOtherFlagsChangeNothing) {
  RunContext ctx = preallocated(10);
  evaluate(ctx, 0);
  WriteData(ctx, 0, kState, "init");
  evaluate(ctx, 1);
  WriteData(ctx, 1, kState, "");
  evaluate(ctx, 2);
  EXPECT_EQ(WriteData(ctx, 1, kState, "init"), 0);
  for (const char* flag : {"done", "INIT", "init ", " "})
    EXPECT_EQ(WriteData(ctx, 9, kState, flag), 0);
  WriteData(ctx, 2, kState, "");
  evaluate(ctx, 3);
  WriteData(ctx, 2, kState, "init");
  WriteData(ctx, 1.5, kState, "");  // a segment running backward
  EXPECT_EQ(*ctx.NextRow, 4);
  expectRow(ctx, 1, 0, 0);
  expectRow(ctx, 2, 1, 1);
  expectRow(ctx, 3, 2, 2);
  expectRow(ctx, 4, 1.5, 3);
  EXPECT_EQ(ctx.RESULTS.row(5), (std::vector<double>(3, 0.0)));  // untouched preallocation
}

// Tables grow one row at a time past the preallocation, also from no rows at all.
TEST(WriteData, GrowsTablesBeyondThePreallocatedRows) {
  for (const std::size_t rows : {0u, 2u}) {
    RunContext ctx = preallocated(rows);
    evaluate(ctx, 0);
    WriteData(ctx, 0, kState, "init");
    for (int k = 1; k < 7; ++k) {
      evaluate(ctx, k);
      WriteData(ctx, 0.25 * k, kState, "");
    }
    for (const vemtor::Matrix* m :
         {&ctx.RESULTS, &ctx.TIME_POINTS, &ctx.LD_CYCLE, &ctx.TEMP_CYCLE, &ctx.PARAMETERS})
      EXPECT_EQ(m->rows(), 7u) << "preallocated " << rows;
    for (int k = 0; k < 7; ++k) expectRow(ctx, static_cast<std::size_t>(k) + 1, 0.25 * k, k);
  }
}

TEST(WriteData, WritesOnlyResultsAndTimesWithoutOptionalTables) {
  RunContext ctx;
  ctx.HAS_LD = -1;  // an LD.txt without numbers
  ctx.RESULTS = vemtor::Matrix(1, 3);
  ctx.TIME_POINTS = vemtor::Matrix(1, 1);
  evaluate(ctx, 2);
  WriteData(ctx, 0, kState, "init");
  WriteData(ctx, 0.5, kState, "");
  EXPECT_EQ(ctx.RESULTS.rows(), 2u);
  EXPECT_EQ(ctx.TIME_POINTS.at(2, 1), 0.5);
  EXPECT_TRUE(ctx.LD_CYCLE.empty());
  EXPECT_TRUE(ctx.TEMP_CYCLE.empty());
  EXPECT_TRUE(ctx.PARAMETERS.empty());
}

// A perturbed parameter number that the parameter vector does not have (its window never
// opened, so the model never touched it) cannot be recorded.
TEST(WriteData, PerturbedParameterOutsideTheVectorIsAnError) {
  RunContext ctx = preallocated(2);
  ctx.PETURBED_PARAMS = {2, 100};
  evaluate(ctx, 1);
  try {
    WriteData(ctx, 0, kState, "init");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("parameter 100"), std::string::npos) << e.what();
  }
}

}  // namespace
