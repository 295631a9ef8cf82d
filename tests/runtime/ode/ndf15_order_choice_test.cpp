// The order and step size that "ode15s" chooses after an accepted step are those of the step
// ratios 1 / (safety e^(1/p)) taken with std::pow, bit for bit, although most choices are
// proven from bounds on log2 e without the powers: for error estimates all over the range and
// for estimates that put a ratio next to the factors it is compared with (the cap, the growth
// and shrink factors, the other orders' ratios) on either side, down to the last unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/ode/ndf15.h"

namespace rt::ode {
namespace {

// The choice with the powers, as the step-size policy states it (growth at most 5, kept
// between 0.7 and 1.5).
OrderStep withPowers(const OrderStepInputs& in, const OrderStepSafety& s) {
  auto ratio = [&](double e, int p, double safety) {
    const double r =
        !(e > 0.0) ? (std::isnan(e) ? 0.0 : 50.0) : 1.0 / (safety * std::pow(e, 1.0 / p));
    return std::min(r, in.cap);
  };
  const int k = in.k;
  double r = ratio(in.err, k + 1, s.same);
  int kNew = k;
  if (in.lower) {
    const double rKm1 = ratio(in.errKm1, k, s.lower);
    if (rKm1 > r) {
      r = rKm1;
      kNew = k - 1;
    }
  }
  if (in.higher) {
    const double rKp1 = ratio(in.errKp1, k + 2, s.higher);
    if (rKp1 > r || (rKp1 == r && kNew == k && in.errKp1 < in.err) || in.pin) {
      r = in.pin ? std::min(r, rKp1) : rKp1;
      kNew = k + 1;
    }
  }
  const bool resize = r >= 1.5 || r < 0.7;
  return {kNew, resize, resize ? std::min(r, 5.0) : 1.0};
}

// The error estimate whose ratio with order p and this safety is about r.
double estimateFor(double r, int p, double safety) { return std::pow(1.0 / (safety * r), p); }

class OrderChoice : public ::testing::Test {
 protected:
  std::mt19937_64 random{15};
  double uniform(double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(random);
  }
  int pick(int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); }
  // A relative nudge: none, a few units in the last place, or up to 1e-3, either way.
  double nudge(double x) {
    switch (pick(0, 3)) {
      case 0:
        return x;
      case 1: {
        double y = x;
        for (int n = pick(-4, 4); n != 0; n += n > 0 ? -1 : 1) {
          y = std::nextafter(y, n > 0 ? 1e300 : 0.0);
        }
        return y;
      }
      default:
        return x * (1.0 + uniform(-1.0, 1.0) * std::pow(10.0, -pick(4, 15)));
    }
  }
  double anyEstimate() {
    switch (pick(0, 19)) {
      case 0:
        return 0.0;
      case 1:
        return std::numeric_limits<double>::quiet_NaN();
      case 2:
        return std::numeric_limits<double>::infinity();
      case 3:
        return std::numeric_limits<double>::denorm_min() * pick(1, 1000);
      case 4:
        return std::numeric_limits<double>::max() / pick(1, 1000);
      default:
        return std::pow(10.0, uniform(-14.0, 4.0));
    }
  }

  void expectSame(const OrderStepInputs& in, const OrderStepSafety& s) {
    const OrderStep want = withPowers(in, s);
    const OrderStep got = chooseOrderStep(in, s);
    ASSERT_EQ(got.order, want.order) << describe(in);
    ASSERT_EQ(got.resize, want.resize) << describe(in);
    if (want.resize) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(got.ratio), std::bit_cast<std::uint64_t>(want.ratio))
          << describe(in);
    }
    ++cases_;
  }
  static std::string describe(const OrderStepInputs& in) {
    char text[256];
    std::snprintf(text, sizeof text, "k %d err %a km1 %a kp1 %a lower %d higher %d pin %d cap %a",
                  in.k, in.err, in.errKm1, in.errKp1, in.lower, in.higher, in.pin, in.cap);
    return text;
  }
  int cases_ = 0;
};

TEST_F(OrderChoice, EqualsTheChoiceWithPowers) {
  const std::vector<OrderStepSafety> safeties = {
      {1.2, 1.3, 1.4}, {1.65, 1.9, 1.6}, {1.0, 1.0, 1.0}, {1.37, 1.13, 1.91}};
  int resized = 0, lowered = 0, raised = 0;
  for (int i = 0; i < 400000; ++i) {
    const OrderStepSafety& s = safeties[i % safeties.size()];
    OrderStepInputs in;
    in.k = pick(1, 5);
    in.pin = pick(0, 9) == 0;
    in.lower = in.k > 1 && !in.pin && pick(0, 3) != 0;
    in.higher = in.k < 5 && pick(0, 2) != 0;
    in.cap = std::array{5.0, 5.0, 1.0, uniform(1.0, 5.0)}[pick(0, 3)];
    // Around what the same order's ratio is compared with, or anywhere.
    const std::array<double, 5> targets = {in.cap, 1.5, 0.7, uniform(0.05, 10.0), 0.0};
    const double target = targets[pick(0, 4)];
    in.err = target > 0 ? nudge(estimateFor(target, in.k + 1, s.same)) : anyEstimate();
    const double rSame = target > 0 ? target : uniform(0.05, 10.0);
    // The other orders' ratios next to this one's, or next to the cap, or anywhere.
    auto other = [&](int p, double safety) {
      switch (pick(0, 3)) {
        case 0:
          return nudge(estimateFor(rSame, p, safety));
        case 1:
          return nudge(estimateFor(in.cap, p, safety));
        case 2:
          return nudge(estimateFor(uniform(0.05, 10.0), p, safety));
        default:
          return anyEstimate();
      }
    };
    in.errKm1 = in.k > 1 ? other(in.k, s.lower) : 0.0;
    in.errKp1 = in.k < 5 ? other(in.k + 2, s.higher) : 0.0;
    expectSame(in, s);
    const OrderStep chosen = withPowers(in, s);
    resized += chosen.resize;
    lowered += chosen.order < in.k;
    raised += chosen.order > in.k;
  }
  EXPECT_EQ(cases_, 400000);
  // Each outcome occurs often.
  EXPECT_GT(resized, 40000);
  EXPECT_GT(400000 - resized, 40000);
  EXPECT_GT(lowered, 20000);
  EXPECT_GT(raised, 20000);
}

}  // namespace
}  // namespace rt::ode
