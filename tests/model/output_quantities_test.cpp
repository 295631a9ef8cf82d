// The output refresh sorts its code list out once; every position must still receive what that
// code alone gives, in any order, with repeats, gaps and codes outside 1..75.
#include "model/output_quantities.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Inputs {
  double p[vemtor::kNumParams];
  double Kn[vemtor::kThresholdPowers]{};
  vemtor::ModelPoint point;
  std::vector<double> y = std::vector<double>(21);

  Inputs() {
    for (std::size_t k = 0; k < vemtor::kNumParams; ++k) p[k] = 0.3 + 0.01 * static_cast<double>(k);
    for (std::size_t k = 0; k < y.size(); ++k) y[k] = 1.5 + static_cast<double>(k);
    point.p = p;
    point.Kn = Kn;
    point.light = 0.75;
    point.Dark = 0.25;
  }
};

// OUTPUT of a list that holds only `code`.
double alone(const Inputs& in, int code) {
  vemtor::RunContext ctx;
  ctx.OPREQUIRED = {code};
  vemtor::refreshOutput(ctx, in.y, in.point);
  return ctx.OUTPUT[0];
}

TEST(OutputSelection, EveryPositionGetsTheValueOfItsCodeAlone) {
  const Inputs in;
  const std::vector<std::vector<int>> lists = {
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 55, 59, 63, 67, 72},
      {72, 67, 63, 59, 55, 16, 1},
      {3, 4, 0, 5, 6, 6, 76, 17, 7, 8, -3, 38, 39, 9, 55, 59, 1, 2, 71, 71},
      {17, 18, 19, 45, 46, 75},
  };
  for (const std::vector<int>& codes : lists) {
    vemtor::RunContext ctx;
    ctx.OPREQUIRED = codes;
    ctx.OUTPUT.assign(codes.size(), -99.0);
    vemtor::refreshOutput(ctx, in.y, in.point);
    ASSERT_EQ(ctx.OUTPUT.size(), codes.size());
    for (std::size_t j = 0; j < codes.size(); ++j) {
      const bool listed = codes[j] >= 1 && codes[j] <= 75;
      EXPECT_EQ(ctx.OUTPUT[j], listed ? alone(in, codes[j]) : -99.0)
          << "position " << j << ", code " << codes[j];
    }
  }
}

// A context whose list changes between refreshes gets the new list's values.
TEST(OutputSelection, FollowsAChangedList) {
  const Inputs in;
  vemtor::RunContext ctx;
  ctx.OPREQUIRED = {1, 2, 3};
  vemtor::refreshOutput(ctx, in.y, in.point);
  EXPECT_EQ(ctx.OUTPUT, (std::vector<double>{in.y[0], in.y[1], in.y[2]}));
  ctx.OPREQUIRED = {3, 2, 19};
  vemtor::refreshOutput(ctx, in.y, in.point);
  EXPECT_EQ(ctx.OUTPUT, (std::vector<double>{in.y[2], in.y[1], alone(in, 19)}));
  const vemtor::OutputSelection& selection = vemtor::outputSelection(ctx.OPREQUIRED);
  EXPECT_TRUE(selection.selects(ctx.OPREQUIRED));
  EXPECT_TRUE(selection.needsModelPoint());
  EXPECT_FALSE(vemtor::outputSelection({1, 55, 0, 99}).needsModelPoint());
}

}  // namespace
