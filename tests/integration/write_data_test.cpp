#include "integration/write_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "integration/result_bound.h"
#include "support/number_rows.h"

namespace {

using vemtor::RunContext;
using vemtor::WriteData;

// A context as the run driver leaves it before the solve: tables preallocated with `rows`
// zero rows; output codes 1, 2 and 3 (the first three states); two light columns and a
// temperature that change every quarter hour; parameter 2 doubled on [1, 2) and parameter 5
// set to 9 from 1.5 on.
RunContext preallocated(std::size_t rows) {
  RunContext ctx;
  ctx.PARAM_VALS =
      testing_support::numbersOfFile(std::string(VEMTOR_EXAMPLES) + "/entrained/Params.txt");
  ctx.OPREQUIRED = {1, 2, 3};
  for (double t = 0; t <= 10; t += 0.25) {
    ctx.LD_DEF.appendRow({t, t, 1 - t});
    ctx.TEMP_DEF.appendRow({t, 20 + t});
  }
  ctx.HAS_LD = 2;
  ctx.HAS_TEMP = 1;
  ctx.PARAM_PET = {{2, 1, 2, 2, 'f'}, {5, 1.5, 0, 9, 'a'}};
  ctx.PETURBED_PARAMS = {2, 5};
  ctx.RESULTS = vemtor::Matrix(rows, 3);
  ctx.TIME_POINTS = vemtor::Matrix(rows, 1);
  ctx.LD_CYCLE = vemtor::Matrix(rows, 2);
  ctx.TEMP_CYCLE = vemtor::Matrix(rows, 1);
  ctx.PARAMETERS = vemtor::Matrix(rows, 2);
  return ctx;
}

// The state of output point k: its first three values are k, 10 k and -k.
std::vector<double> state(double k) {
  std::vector<double> y(21, 0.5);
  y[0] = k;
  y[1] = 10 * k;
  y[2] = -k;
  return y;
}

// Row `row` holds time t and the values of the output point at time `at` with state(k).
void expectRow(const RunContext& ctx, std::size_t row, double t, double at, double k) {
  EXPECT_EQ(ctx.TIME_POINTS.at(row, 1), t) << "row " << row;
  EXPECT_EQ(ctx.RESULTS.row(row), (std::vector<double>{k, 10 * k, -k})) << "row " << row;
  EXPECT_EQ(ctx.LD_CYCLE.row(row), (std::vector<double>{at, 1 - at})) << "row " << row;
  EXPECT_EQ(ctx.TEMP_CYCLE.at(row, 1), 20 + at) << "row " << row;
  const double p2 = ctx.PARAM_VALS[1] * (at >= 1 && at < 2 ? 2 : 1);
  const double p5 = at >= 1.5 ? 9 : ctx.PARAM_VALS[4];
  EXPECT_EQ(ctx.PARAMETERS.row(row), (std::vector<double>{p2, p5})) << "row " << row;
}

// Row 1 holds the values at the start of the first segment and is stamped with that time (a
// negative zero is stamped 0).
TEST(WriteData, FirstInitRecordsRowOneAtTheStartTime) {
  for (const double start : {-5.0, 0.0, -0.0, 5.0}) {
    RunContext ctx = preallocated(4);
    EXPECT_EQ(WriteData(ctx, start, state(3), "init"), 0);
    ASSERT_TRUE(ctx.NextRow && ctx.i);
    EXPECT_EQ(*ctx.NextRow, 1);
    EXPECT_EQ(*ctx.i, 1);
    EXPECT_EQ(ctx.TIME_POINTS.at(1, 1), start);
    EXPECT_EQ(std::signbit(ctx.TIME_POINTS.at(1, 1)), start < 0) << start;
    EXPECT_EQ(ctx.RESULTS.row(1), (std::vector<double>{3, 30, -3})) << start;
    EXPECT_EQ(ctx.TIME_POINTS.rows(), 4u);
  }
  RunContext ctx = preallocated(4);
  WriteData(ctx, 5.0, state(3), "init");
  expectRow(ctx, 1, 5.0, 5.0, 3);
}

// A row that would take the result files past their bound ends the job before it is stored;
// the message names the bound.
TEST(WriteData, ARowBeyondTheResultBoundEndsTheJob) {
  RunContext ctx = preallocated(0);
  WriteData(ctx, 0, state(1), "init");
  // One row holds 1 + 3 + 2 + 1 + 2 = 9 values, and the "ParamVals.txt" header 2 more.
  ctx.NextRow = static_cast<double>((vemtor::kMaxResultValues - 2) / 9);  // the last row within
  try {
    WriteData(ctx, 2, state(1), "");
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
  WriteData(ctx, 0, state(0), "init");
  WriteData(ctx, 1, state(1), "");
  EXPECT_EQ(WriteData(ctx, 1, state(7), "init"), 0);
  for (const char* flag : {"done", "INIT", "init ", " "})
    EXPECT_EQ(WriteData(ctx, 9, state(8), flag), 0);
  WriteData(ctx, 2, state(2), "");
  WriteData(ctx, 2, state(9), "init");
  WriteData(ctx, 1.5, state(3), "");  // a segment running backward
  EXPECT_EQ(*ctx.NextRow, 4);
  expectRow(ctx, 1, 0, 0, 0);
  expectRow(ctx, 2, 1, 1, 1);
  expectRow(ctx, 3, 2, 2, 2);
  expectRow(ctx, 4, 1.5, 1.5, 3);
  EXPECT_EQ(ctx.RESULTS.row(5), (std::vector<double>(3, 0.0)));  // untouched preallocation
}

// Tables grow one row at a time past the preallocation, also from no rows at all.
TEST(WriteData, GrowsTablesBeyondThePreallocatedRows) {
  for (const std::size_t rows : {0u, 2u}) {
    RunContext ctx = preallocated(rows);
    WriteData(ctx, 0, state(0), "init");
    for (int k = 1; k < 7; ++k) WriteData(ctx, 0.25 * k, state(k), "");
    for (const vemtor::Matrix* m :
         {&ctx.RESULTS, &ctx.TIME_POINTS, &ctx.LD_CYCLE, &ctx.TEMP_CYCLE, &ctx.PARAMETERS})
      EXPECT_EQ(m->rows(), 7u) << "preallocated " << rows;
    for (int k = 0; k < 7; ++k)
      expectRow(ctx, static_cast<std::size_t>(k) + 1, 0.25 * k, 0.25 * k, k);
  }
}

TEST(WriteData, WritesNoTemperatureOrParametersWithoutTheirInputs) {
  RunContext ctx = preallocated(1);
  ctx.HAS_TEMP = 0;
  ctx.PARAM_PET.clear();
  ctx.PETURBED_PARAMS.clear();
  ctx.TEMP_CYCLE = vemtor::Matrix();
  ctx.PARAMETERS = vemtor::Matrix();
  WriteData(ctx, 0, state(2), "init");
  WriteData(ctx, 0.5, state(3), "");
  EXPECT_EQ(ctx.RESULTS.rows(), 2u);
  EXPECT_EQ(ctx.TIME_POINTS.at(2, 1), 0.5);
  EXPECT_EQ(ctx.LD_CYCLE.row(2), (std::vector<double>{0.5, 0.5}));
  EXPECT_TRUE(ctx.TEMP_CYCLE.empty());
  EXPECT_TRUE(ctx.PARAMETERS.empty());
}

// The recorder sorts a job's output list out at its first "init"; contexts that record in turn
// (and a later job in the same place) each get the values of their own list.
TEST(WriteData, ContextsRecordingInTurnKeepTheirOwnOutputLists) {
  auto listing = [](std::vector<int> codes) {
    RunContext ctx = preallocated(4);
    ctx.RESULTS = vemtor::Matrix(4, codes.size());
    ctx.OPREQUIRED = std::move(codes);
    return ctx;
  };
  RunContext first = listing({1, 2, 3});
  RunContext second = listing({3, 0, 1});
  WriteData(first, 0, state(0), "init");
  WriteData(second, 0, state(0), "init");
  WriteData(first, 0.5, state(1), "");
  WriteData(second, 0.5, state(1), "");
  EXPECT_EQ(first.RESULTS.row(2), (std::vector<double>{1, 10, -1}));
  EXPECT_EQ(second.RESULTS.row(2), (std::vector<double>{-1, 0, 1}));
  {
    RunContext later = listing({2});
    WriteData(later, 0, state(5), "init");
    EXPECT_EQ(later.RESULTS.row(1), (std::vector<double>{50}));
  }
  RunContext again = listing({1, 1});
  WriteData(again, 0, state(4), "init");
  WriteData(again, 1, state(6), "");
  EXPECT_EQ(again.RESULTS.row(2), (std::vector<double>{6, 6}));
}

// A row's values come from the model at the point, which needs a light value, as every
// evaluation does.
TEST(WriteData, AJobWithoutLightCannotRecord) {
  RunContext ctx = preallocated(1);
  ctx.HAS_LD = -1;  // an LD.txt without numbers
  try {
    WriteData(ctx, 0, state(1), "init");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("LD.txt without numbers"), std::string::npos) << e.what();
  }
}

// A perturbed parameter number that the parameter vector does not have (its window never
// opened, so the model never touched it) cannot be recorded.
TEST(WriteData, PerturbedParameterOutsideTheVectorIsAnError) {
  RunContext ctx = preallocated(2);
  ctx.PETURBED_PARAMS = {2, 100};
  try {
    WriteData(ctx, 0, state(1), "init");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("parameter 100"), std::string::npos) << e.what();
  }
}

}  // namespace
