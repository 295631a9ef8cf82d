// The weighted maximum norm that every step-size decision rests on: the largest scaled
// component, and a non-finite component wherever it sits makes the whole norm non-finite.
#include "runtime/numeric/error_norm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

}  // namespace
}  // namespace rt
