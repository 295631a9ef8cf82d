#include "runtime/numeric/finite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace rt {
namespace {

// Every length around the width of a vector pass, with one value that is not finite at every
// place, among finite values as large and as small as doubles go.
TEST(AllFinite, FindsOneValueThatIsNotFiniteAnywhere) {
  using L = std::numeric_limits<double>;
  const std::vector<double> finite = {L::max(), -L::max(), L::denorm_min(), -0.0, 1.0};
  for (std::size_t n = 0; n <= 11; ++n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = finite[i % finite.size()];
    EXPECT_TRUE(allFinite(v)) << n;
    for (std::size_t i = 0; i < n; ++i)
      for (const double bad : {L::infinity(), -L::infinity(), L::quiet_NaN()}) {
        std::vector<double> w = v;
        w[i] = bad;
        EXPECT_FALSE(allFinite(w)) << n << " " << i << " " << bad;
        EXPECT_EQ(firstNonFinite(w), i + 1);
      }
  }
}

}  // namespace
}  // namespace rt
