// The recorder's values come from recordPoint at the output point's own time and state; the
// lookups it makes must leave the schedule cursors exactly where a model evaluation at that
// time would, so that the evaluations after it find the rows they would have found.
#include "model/recorded_point.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "model/equations.h"
#include "model/perturbation.h"
#include "model_fixture.h"

namespace vemtor {
namespace {

// Light and temperature schedules with repeated times, where the row found depends on where
// the cursor stands.
RunContext contextWithRepeatedTimes() {
  RunContext ctx = testing::contextWithLight({1.0, 0.2});
  for (const std::vector<double>& row : std::vector<std::vector<double>>{
           {0, 0.5, 0.1}, {12, 0.0, 0.3}, {12, 0.25, 0.4}, {24, 1.0, 0.5}, {24, 0.0, 0.6}})
    ctx.LD_DEF.appendRow(row);
  ctx.HAS_LD = 2;
  for (const std::vector<double>& row :
       std::vector<std::vector<double>>{{0, 20}, {12, 21}, {12, 22}, {30, 23}})
    ctx.TEMP_DEF.appendRow(row);
  ctx.HAS_TEMP = 1;
  ctx.OPREQUIRED = {1, 17, 45, 71};
  return ctx;
}

// With rate terms in the output list, and with states alone, which need no parameters.
TEST(RecordPoint, LeavesTheCursorsAsAnEvaluationAtItsTime) {
  const std::vector<double> times = {0, 12, 12, 5, 24, 24, 11.9, 12, 100, -3, 24, 12, 30, 0};
  for (const std::vector<int>& codes : {std::vector<int>{1, 17, 45, 71}, std::vector<int>{1, 55}}) {
    SCOPED_TRACE(codes.size());
    RunContext evaluated = contextWithRepeatedTimes();
    RunContext recorded = contextWithRepeatedTimes();
    recorded.OPREQUIRED = codes;
    const std::vector<double> y = testing::exampleStates();
    std::vector<double> d;
    for (double t : times) {
      SCOPED_TRACE(t);
      equations(evaluated, t, y, d);
      recordPoint(recorded, t, y);
      EXPECT_EQ(recorded.LD_idx, evaluated.LD_idx);
      EXPECT_EQ(recorded.TEMP_idx, evaluated.TEMP_idx);
      // A second lookup at the same time, as when the point was evaluated there, moves nothing.
      const auto ld = recorded.LD_idx, temp = recorded.TEMP_idx;
      recordPoint(recorded, t, y);
      EXPECT_EQ(recorded.LD_idx, ld);
      EXPECT_EQ(recorded.TEMP_idx, temp);
      // The recorded row holds the light row and temperature that the cursors stand on.
      const std::vector<double> row = recorded.LD_DEF.row(*recorded.LD_idx);
      EXPECT_EQ(recorded.LD_VAL, std::vector<double>(row.begin() + 1, row.end()));
      EXPECT_EQ(recorded.TEMP_VAL, recorded.TEMP_DEF.at(*recorded.TEMP_idx, 2));
      EXPECT_EQ(recorded.OUTPUT[0], y[0]);
    }
  }
}

// States alone need no parameters, but a job that an evaluation would reject still ends with
// the evaluation's message.
TEST(RecordPoint, StatesAloneStillRejectWhatAnEvaluationRejects) {
  RunContext shortParams = contextWithRepeatedTimes();
  shortParams.OPREQUIRED = {1, 2};
  shortParams.PARAM_VALS.resize(40);
  EXPECT_THROW(recordPoint(shortParams, 1, testing::exampleStates()), std::runtime_error);
  RunContext shortState = contextWithRepeatedTimes();
  shortState.OPREQUIRED = {1, 2};
  EXPECT_THROW(recordPoint(shortState, 1, std::vector<double>(5, 1.0)), std::runtime_error);
}

// The values of a row are those of its own time and state, whatever the model evaluated last;
// an evaluation leaves the recorded values alone.
TEST(RecordPoint, ValuesOfItsOwnTimeAndState) {
  RunContext ctx = contextWithRepeatedTimes();
  ctx.PARAM_PET = {{86, 10, 20, 2, 'f'}};
  std::vector<double> y = testing::exampleStates(), d;
  recordPoint(ctx, 15, y);
  const std::vector<double> atFifteen = ctx.OUTPUT;
  EXPECT_EQ(atFifteen[0], y[0]);
  EXPECT_EQ(atFifteen[2], 0.75 * ctx.PARAM_VALS[60]);  // Dark * P(61), light 0.25 at 15 h
  EXPECT_EQ(atFifteen[3], 2 * ctx.PARAM_VALS[85]);     // P(86) inside its window
  EXPECT_EQ(ctx.LD_VAL, (std::vector<double>{0.25, 0.4}));
  EXPECT_EQ(ctx.TEMP_VAL, 22.0);

  std::vector<double> other = y;
  other[0] = 7;
  equations(ctx, 3, other, d);
  EXPECT_EQ(ctx.OUTPUT, atFifteen);
  EXPECT_EQ(ctx.LD_VAL, (std::vector<double>{0.25, 0.4}));
  recordPoint(ctx, 3, other);
  EXPECT_EQ(ctx.OUTPUT[0], 7);
  EXPECT_EQ(ctx.OUTPUT[2], 0.5 * ctx.PARAM_VALS[60]);
  EXPECT_EQ(ctx.OUTPUT[3], ctx.PARAM_VALS[85]);
  EXPECT_EQ(paramInForce(ctx, 15, 86), 2 * ctx.PARAM_VALS[85]);
}

// A parameter list far longer than the model reads: an evaluation reads the 88 it uses, and
// the windows still act on the entries they name.
TEST(RecordPoint, LongParameterListsAndWindowsBeyondTheModel) {
  RunContext ctx = testing::contextWithLight({1.0});
  ctx.PARAM_VALS.resize(100000, 3.0);
  ctx.PARAM_PET = {{2, 0, 10, 4, 'f'}, {5000, 0, 10, 1, 'a'}, {100001, 20, 30, 1, 'a'}};
  std::vector<double> d;
  equations(ctx, 5, std::vector<double>(21, 0.0), d);
  EXPECT_EQ(d[0], 4 * ctx.PARAM_VALS[1]);  // dydt(1) = light * P(2) at the zero state
  EXPECT_EQ(paramInForce(ctx, 5, 5000), 1.0);
  EXPECT_EQ(paramInForce(ctx, 15, 5000), 3.0);
  // A window naming a parameter that the list does not have fails once it opens.
  EXPECT_THROW(equations(ctx, 25, std::vector<double>(21, 0.0), d), std::runtime_error);
}

}  // namespace
}  // namespace vemtor
