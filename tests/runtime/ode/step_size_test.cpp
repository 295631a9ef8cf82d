#include "runtime/ode/step_size.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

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

// The bounds hold log2 x for significands all over each chord (most of all near the middle of
// the first, where the chord lies lowest under log2), for exponents over the whole range, and
// stay within 2e-4; zero, subnormals, negatives, infinities and NaN have none.
TEST(Log2Bounds, HoldLog2WithinTheirWidth) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::uint64_t> significand(0, (std::uint64_t{1} << 52) - 1);
  std::uniform_int_distribution<std::uint64_t> exponent(1, 2046);
  std::vector<double> xs = {1.0,
                            2.0,
                            0.5,
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(),
                            1.0 + 1.0 / 64,
                            1.0 / 3};
  for (int i = 0; i <= 32; ++i) {
    const double a = 1.0 + i / 32.0;
    for (double x : {a, std::nextafter(a, 0.0), std::nextafter(a, 3.0), a + 1.0 / 64}) {
      if (x >= 1.0 && x < 2.0) xs.push_back(x);
    }
  }
  for (int i = 0; i < 200000; ++i) {
    xs.push_back(std::bit_cast<double>((exponent(random) << 52) | significand(random)));
  }
  for (double x : xs) {
    Log2Bounds b;
    ASSERT_TRUE(log2Bounds(x, b)) << x;
    const double exact = std::log2(x);
    EXPECT_LE(b.lo, exact) << x;
    EXPECT_GE(b.hi, exact) << x;
    EXPECT_LT(b.hi - b.lo, 2e-4) << x;
  }
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {0.0, -0.0, -1.0, std::numeric_limits<double>::denorm_min(),
                   std::nextafter(std::numeric_limits<double>::min(), 0.0), inf, -inf,
                   std::numeric_limits<double>::quiet_NaN()}) {
    Log2Bounds b{1, 2};
    EXPECT_FALSE(log2Bounds(x, b)) << x;
    EXPECT_EQ(b.lo, 1);
    EXPECT_EQ(b.hi, 2);
  }
}

}  // namespace
}  // namespace rt::ode
