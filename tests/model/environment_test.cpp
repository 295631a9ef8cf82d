#include "model/environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace vemtor {
namespace {

RunContext lightSchedule(const std::vector<std::vector<double>>& rows) {
  RunContext ctx;
  for (const auto& r : rows) ctx.LD_DEF.appendRow(r);
  ctx.HAS_LD = static_cast<double>(ctx.LD_DEF.cols()) - 1;
  return ctx;
}

RunContext temperatureSchedule(const std::vector<std::vector<double>>& rows) {
  RunContext ctx;
  for (const auto& r : rows) ctx.TEMP_DEF.appendRow(r);
  ctx.HAS_TEMP = 1;
  return ctx;
}

struct CursorCall {
  double t;
  std::size_t cursorAfter;
  double value;
};

// Rows at 0, 12, 24 and 36 h, calls in this order: forward, backward, onto equal times.
const std::vector<CursorCall> kWalk = {
    {-1, 1, 1},  {5, 1, 1},    {12, 2, 0}, {30, 3, 1},
    {100, 4, 0}, {11.5, 1, 1}, {24, 3, 1}, {24, 3, 1},
};

TEST(LD, CursorFollowsTheWorkedWalk) {
  RunContext ctx = lightSchedule({{0, 1}, {12, 0}, {24, 1}, {36, 0}});
  EXPECT_FALSE(ctx.LD_idx.has_value());
  for (const CursorCall& c : kWalk) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(LD(ctx, c.t), std::vector<double>{c.value});
    EXPECT_EQ(ctx.LD_idx, c.cursorAfter);
  }
}

TEST(TEMP, CursorFollowsTheWorkedWalkWithItsOwnCursor) {
  RunContext ctx = temperatureSchedule({{0, 1}, {12, 0}, {24, 1}, {36, 0}});
  ctx.LD_idx = 4;  // the light cursor is a different value
  for (const CursorCall& c : kWalk) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(TEMP(ctx, c.t), c.value);
    EXPECT_EQ(ctx.TEMP_idx, c.cursorAfter);
  }
  EXPECT_EQ(ctx.LD_idx, 4u);
}

TEST(LD, RepeatedTimesDependOnTheCursor) {
  RunContext ctx = lightSchedule({{0, 10}, {0, 20}, {12, 30}});
  EXPECT_EQ(LD(ctx, 0), std::vector<double>{10});  // first call: row 1, no move
  EXPECT_EQ(ctx.LD_idx, 1u);
  EXPECT_EQ(LD(ctx, 5), std::vector<double>{20});  // forward over both rows at 0
  EXPECT_EQ(ctx.LD_idx, 2u);
  ctx.LD_idx = 3;
  EXPECT_EQ(LD(ctx, 0), std::vector<double>{20});  // backward stops on the first row not above t
  EXPECT_EQ(ctx.LD_idx, 2u);
}

TEST(LD, NaNTimeLeavesTheCursorAndReturnsItsRow) {
  RunContext ctx = lightSchedule({{0, 1}, {12, 0}, {24, 1}});
  LD(ctx, 13);
  EXPECT_EQ(LD(ctx, std::numeric_limits<double>::quiet_NaN()), std::vector<double>{0});
  EXPECT_EQ(ctx.LD_idx, 2u);
}

TEST(LD, ReturnsEveryLightColumnOfTheRowInForce) {
  RunContext ctx = lightSchedule({{0, 1, 0.25, 7}, {12, 0, 0.5, 8}});
  EXPECT_EQ(LD(ctx, 12.5), (std::vector<double>{0, 0.5, 8}));
}

TEST(LD, WithoutLightColumnsGivesNothingButSetsTheCursor) {
  for (double hasLd : {0.0, -1.0}) {
    RunContext ctx;
    ctx.HAS_LD = hasLd;
    std::vector<double> val{3.0};
    LD(ctx, 5, val);
    EXPECT_TRUE(val.empty());
    EXPECT_EQ(ctx.LD_idx, 1u);
  }
}

TEST(TEMP, WithoutScheduleIsUnset) {
  RunContext ctx;
  EXPECT_FALSE(TEMP(ctx, 5).has_value());
  EXPECT_EQ(ctx.TEMP_idx, 1u);
}

TEST(TEMP, ScheduleReadWithoutRowsIsAClearIndexError) {
  RunContext ctx;
  ctx.HAS_TEMP = 1;
  try {
    TEMP(ctx, 5);
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Temp.txt"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("no rows"), std::string::npos) << e.what();
  }
}

// The cursor walk written plainly, row by row through the checked element reads: what a lookup
// must do at every call, shortcuts or not.
std::size_t walkedCursor(const Matrix& table, std::size_t idx, double t) {
  const std::size_t n = table.rows();
  if (table.at(idx, 1) < t) {
    while (idx < n && table.at(idx + 1, 1) <= t) ++idx;
  } else if (table.at(idx, 1) > t) {
    while (idx > 1 && table.at(idx, 1) > t) --idx;
  }
  return idx;
}

// Times as the integrators and the refinement ask for them: mostly small steps forward, also
// steps back, repeats, exact row times, times outside the table and NaN.
double nextTime(std::mt19937& rng, const Matrix& table, double previous) {
  const double first = table.at(1, 1), last = table.at(table.rows(), 1);
  std::uniform_real_distribution<double> span(first - 5, last + 5), step(-0.5, 3);
  std::uniform_int_distribution<std::size_t> row(1, table.rows());
  switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0:
      return previous;
    case 1:
      return table.at(row(rng), 1);
    case 2:
      return std::nextafter(table.at(row(rng), 1), -1e300);
    case 3:
      return span(rng);
    case 4:
      return std::numeric_limits<double>::quiet_NaN();
    default:
      return previous + step(rng);
  }
}

TEST(LD, CursorMovesAsTheRowByRowWalkOverRandomTimes) {
  // Increasing times, repeated times, unordered times, and stored rows at negative times
  // followed by reserved ones (which read as time 0).
  Matrix reserved(7, 2);
  for (std::size_t r = 1; r <= 4; ++r) reserved.setRow(r, {3.0 * static_cast<double>(r) - 15, 1.0});
  const std::vector<Matrix> tables = {
      lightSchedule({{0, 1}, {12, 0}, {24, 1}, {36, 0}, {48, 1}}).LD_DEF,
      lightSchedule({{0, 1}, {0, 2}, {12, 3}, {12, 4}, {12, 5}, {30, 6}}).LD_DEF,
      lightSchedule({{5, 1}, {2, 2}, {9, 3}, {9, 4}, {1, 5}}).LD_DEF,
      lightSchedule({{3, 1}}).LD_DEF,
      reserved,
  };
  std::mt19937 rng(15);
  for (std::size_t k = 0; k < tables.size(); ++k) {
    RunContext ctx;
    ctx.LD_DEF = tables[k];
    ctx.HAS_LD = 1;
    ctx.TEMP_DEF = tables[k];
    ctx.HAS_TEMP = 1;
    std::size_t walked = 1;
    double t = 0;
    for (int call = 0; call < 20000; ++call) {
      t = nextTime(rng, tables[k], std::isnan(t) ? 0.0 : t);
      walked = walkedCursor(tables[k], walked, t);
      const std::size_t row = LDRow(ctx, t);
      ASSERT_EQ(row, walked) << "table " << k << " call " << call << " t " << t;
      ASSERT_EQ(ctx.LD_idx, walked) << "table " << k << " call " << call;
      ASSERT_EQ(TEMPRow(ctx, t), walked) << "table " << k << " call " << call;
      ASSERT_EQ(ctx.TEMP_idx, walked) << "table " << k << " call " << call;
    }
  }
}

}  // namespace
}  // namespace vemtor
