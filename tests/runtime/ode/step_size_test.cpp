#include "runtime/ode/step_size.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "runtime/ode/one_step_method.h"

namespace rt::ode {
namespace {

struct TargetCase {
  std::string name;
  double t, h, hMax, tEnd;
  double target, hAfter;
  bool last;
};

class StepTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(StepTarget, StaysWithinMaxStepAndLandsOnTheEnd) {
  const TargetCase& c = GetParam();
  StepControl control;
  control.t0 = c.t;
  control.tEnd = c.tEnd;
  control.direction = c.tEnd > c.t ? 1 : -1;
  control.hMax = c.hMax;
  double h = c.h;
  bool last = false;
  EXPECT_EQ(stepTarget(c.t, h, control, c.tEnd, last), c.target);
  EXPECT_EQ(h, c.hAfter);
  EXPECT_EQ(last, c.last);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepTarget,
    ::testing::Values(TargetCase{"Plain", 0, 0.5, 1, 10, 0.5, 0.5, false},
                      TargetCase{"ClampedToMaxStep", 0, 3, 1, 10, 1, 1, false},
                      TargetCase{"StretchedToTheEnd", 9, 0.95, 1, 10, 10, 1, true},
                      TargetCase{"ShortenedToTheEnd", 9.5, 1, 1, 10, 10, 0.5, true},
                      // Stretching past MaxStep would break the bound: take MaxStep instead.
                      TargetCase{"NotStretchedPastMaxStep", 8.96, 1, 1, 10, 9.96, 1, false},
                      // ... except by the drift of a time reached through many steps.
                      TargetCase{"RoundingDriftIsNoObstacle", 9 - 1e-12, 1, 1, 10, 10, 1 + 1e-12,
                                 true},
                      TargetCase{"Backward", 10, 0.5, 1, 0, 9.5, 0.5, false},
                      TargetCase{"BackwardToTheEnd", 0.52, 0.5, 1, 0, 0, 0.52, true}),
    [](const auto& info) { return info.param.name; });

TEST(MinStep, IsSixteenUnitsInTheLastPlace) {
  EXPECT_EQ(minStep(1.0), 16 * 2.220446049250313e-16);
  EXPECT_EQ(minStep(-1.0), minStep(1.0));
  EXPECT_GT(minStep(0.0), 0.0);
  EXPECT_GT(240.0 + minStep(240.0), 240.0);
  // Sixteen times the gap to the next double up from |t|, to the bit, across the range and its
  // ends (NaN for an infinite t).
  const double inf = std::numeric_limits<double>::infinity();
  for (const double t :
       {0.0, -0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
        1e-300, 0.1, 240.0, -1e300, std::numeric_limits<double>::max(), inf, -inf}) {
    const double a = std::abs(t);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(minStep(t)),
              std::bit_cast<std::uint64_t>(16.0 * (std::nextafter(a, inf) - a)))
        << t;
  }
  EXPECT_TRUE(std::isnan(minStep(std::nan(""))));
}

// The stiff one-step methods' growth factor: where the growth is held, an error well inside
// the band of held factors needs no power; the factor is the controller's all the same, to the
// bit, across that band and its edges.
TEST(OneStepGrowth, HeldBandGivesTheControllersFactorExactly) {
  const auto controller = [](double err, bool afterRejection, bool hold) {
    double factor = err > 0.0 ? 0.8 * std::pow(err, -1.0 / 3.0) : 5.0;
    factor = std::min(factor, 5.0);
    if (afterRejection) factor = std::min(factor, 1.0);
    if (hold && factor >= 1.0 && factor <= 1.2) factor = 1.0;
    return factor;
  };
  int held = 0;
  for (double err = 0.28; err < 0.53; err += 1e-7)
    for (const bool afterRejection : {false, true})
      for (const bool hold : {false, true}) {
        const double got = growthAfterAcceptance(err, afterRejection, hold);
        ASSERT_EQ(got, controller(err, afterRejection, hold)) << err;
        held += hold && got == 1.0;
      }
  EXPECT_GT(held, 2000000);
}

}  // namespace
}  // namespace rt::ode
