/*
 * Checks the helpers that surround a solve in the run driver: sizing and allocating the result
 * tables, cutting them to the recorded rows, and accepting or refusing the simulation length and
 * model name. The table tests work on a bare RunContext whose input fields decide which tables
 * come into being.
 */
#include "job/run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vemtor::Matrix;
using vemtor::RunContext;

TEST(RunDriver, PreallocatedRowsPerSimulatedDay) {
  struct Case {
    double tmax;
    std::size_t rows;
  };
  // The rule is 50 rows per 24 hours, rounded down: 100 h gives 208.33 and so 208, 0.47 h gives
  // 0.98 and so 0. A negative length gives 0, and a huge one stops at the cap.
  const Case cases[] = {
      {240, 500}, {100, 208}, {0.48, 1}, {0.47, 0},
      {0, 0},     {-5, 0},    {24, 50},  {1e300, vemtor::kMaxPreallocatedRows},
  };
  for (const Case& c : cases) EXPECT_EQ(vemtor::preallocatedRows(c.tmax), c.rows) << c.tmax;
}

TEST(RunDriver, TablesExistOnlyForTheJobsInputs) {
  RunContext ctx;
  ctx.OPREQUIRED = {1, 2, 3};
  vemtor::preallocateResultTables(ctx, 500);
  EXPECT_EQ(ctx.OUTPUT, std::vector<double>(3, 0.0));
  EXPECT_EQ(ctx.RESULTS.rows(), 500u);
  EXPECT_EQ(ctx.RESULTS.cols(), 3u);
  EXPECT_EQ(ctx.TIME_POINTS.rows(), 500u);
  EXPECT_TRUE(ctx.LD_CYCLE.empty() && ctx.TEMP_CYCLE.empty() && ctx.PARAMETERS.empty());

  // HAS_LD and HAS_TEMP are column counts, while PETURBED_PARAMS gets one column per listed
  // number.
  ctx.HAS_LD = 2;
  ctx.HAS_TEMP = 1;
  ctx.PETURBED_PARAMS = {3, 7};
  vemtor::preallocateResultTables(ctx, 10);
  EXPECT_EQ(ctx.LD_CYCLE.rows(), 10u);
  EXPECT_EQ(ctx.LD_CYCLE.cols(), 2u);
  EXPECT_EQ(ctx.TEMP_CYCLE.cols(), 1u);
  EXPECT_EQ(ctx.PARAMETERS.cols(), 2u);

  RunContext noLight;
  // A count of -1 must not turn into a table width.
  noLight.HAS_LD = -1;
  vemtor::preallocateResultTables(noLight, 10);
  EXPECT_TRUE(noLight.LD_CYCLE.empty());
}

TEST(RunDriver, TrimmingCutsLongerTablesOnly) {
  RunContext ctx;
  ctx.OPREQUIRED = {1};
  ctx.HAS_LD = 1;
  vemtor::preallocateResultTables(ctx, 100);
  ctx.RESULTS.setRow(120, std::vector<double>{5});  // recorded past the preallocation
  ctx.TIME_POINTS.setRow(120, std::vector<double>{9});
  vemtor::trimResultTables(ctx, 120);
  EXPECT_EQ(ctx.RESULTS.rows(), 120u);
  EXPECT_EQ(ctx.LD_CYCLE.rows(), 100u);  // shorter: not padded
  vemtor::trimResultTables(ctx, 7);
  EXPECT_EQ(ctx.RESULTS.rows(), 7u);
  EXPECT_EQ(ctx.TIME_POINTS.rows(), 7u);
  EXPECT_EQ(ctx.LD_CYCLE.rows(), 7u);
  EXPECT_TRUE(ctx.PARAMETERS.empty());
}

TEST(RunDriver, SimulationLengthConversion) {
  EXPECT_EQ(vemtor::convertTmax("48"), 48);
  EXPECT_EQ(vemtor::convertTmax(" -1.5e1 "), -15);
  // "nan" and "inf" name values that are not finite, and "-1e400" overflows a double.
  for (const char* bad : {"abc", "", "nan", "inf", "-1e400"})
    EXPECT_THROW(vemtor::convertTmax(bad), std::runtime_error) << bad;
}

TEST(RunDriver, ModelNamesMustBePlainFileNames) {
  for (const char* good : {"osc", "model.v2", "a b", "-x"})
    EXPECT_NO_THROW(vemtor::checkModelName(good));
  // The explicit length 3 keeps the embedded NUL; built from the literal alone, the string would
  // end at "a", a valid name.
  const std::vector<std::string> bad = {
      "", ".", "..", "a/b", "/abs", "a\\b", std::string("a\0b", 3)};
  for (const std::string& name : bad)
    EXPECT_THROW(vemtor::checkModelName(name), std::runtime_error) << name;
}

}  // namespace
