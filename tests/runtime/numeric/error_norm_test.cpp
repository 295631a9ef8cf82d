// The weighted maximum norm that every step-size decision rests on: the largest scaled
// component, and a non-finite component wherever it sits makes the whole norm non-finite.
#include "runtime/numeric/error_norm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace rt {
namespace {

TEST(ErrorNorm, IsTheLargestScaledComponent) {
  const std::vector<double> e = {1e-7, -3e-6, 2e-9};
  const std::vector<double> y = {1.0, -2.0, 0.0};
  // Weights max(1e-8, 1e-6 |y|): 1e-6, 2e-6, 1e-8.
  EXPECT_DOUBLE_EQ(errorNorm(e, y, y, 1e-6, 1e-8), 1.5);
  std::vector<double> w;
  errorWeights(y, 1e-6, 1e-8, w);
  EXPECT_DOUBLE_EQ(weightedMaxNorm(e, w), 1.5);
}

// A NaN anywhere, also before a finite component that is larger or smaller, must reach the
// caller: a norm that dropped it would accept a step that produced NaN.
TEST(ErrorNorm, ANaNAnywhereMakesTheNormNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> y = {1.0, 1.0, 1.0};
  std::vector<double> w;
  errorWeights(y, 1e-3, 1e-6, w);
  for (std::size_t at = 0; at < 3; ++at) {
    std::vector<double> e = {1e-4, 5e-3, 1e-5};
    e[at] = nan;
    EXPECT_TRUE(std::isnan(errorNorm(e, y, y, 1e-3, 1e-6))) << "NaN at " << at;
    EXPECT_TRUE(std::isnan(weightedMaxNorm(e, w))) << "NaN at " << at;
  }
  const std::vector<double> inf = {std::numeric_limits<double>::infinity(), 1e-4, 0.0};
  EXPECT_TRUE(std::isinf(errorNorm(inf, y, y, 1e-3, 1e-6)));
}

// The norms keep their maximum as the bits of the largest ratio. It must be the floating-point
// maximum taken one ratio at a time, to the bit: for zeros of either sign, subnormal, huge and
// infinite ratios, and the negative ratios of a negative weight.
TEST(ErrorNorm, MaxRatioIsTheFloatingPointMaximumToTheBit) {
  const double inf = std::numeric_limits<double>::infinity();
  const double tiny = std::numeric_limits<double>::denorm_min();
  using Ratios = std::vector<std::pair<double, double>>;  // (e, w)
  const std::vector<Ratios> cases = {
      {{0.0, 1.0}, {-0.0, 1.0}},
      {{tiny, 1.0}, {0.0, 1.0}, {tiny, 2.0}},
      {{1.0, -1.0}, {0.5, 1.0}},
      {{1.0, -1.0}, {0.0, -1.0}},
      {{3.0, 1.0}, {inf, 1.0}, {1e300, 1e-300}},
      {{1e-300, 1e300}, {2e-300, 1e300}, {1.5e-300, 1e300}},
      {{-2.0, 3.0}, {2.0, 3.0}, {1.0, 1.5}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    MaxRatio norm;
    double expected = 0.0;
    for (const auto& [e, w] : cases[c]) {
      norm.add(e, w);
      const double r = std::abs(e) / w;
      expected = r > expected ? r : expected;
    }
    EXPECT_EQ(std::bit_cast<std::uint64_t>(norm.value()), std::bit_cast<std::uint64_t>(expected))
        << "case " << c;
  }
}

}  // namespace
}  // namespace rt
