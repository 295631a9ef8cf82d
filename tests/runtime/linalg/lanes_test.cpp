// Code written for lanes runs the whole blocks in vector registers and the rest one component at
// a time; both must give each component the bits of the plain scalar loop.
#include "runtime/linalg/lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

using rt::lanes::forLanes;
using rt::lanes::load;
using rt::lanes::store;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Values with signed zeros, subnormals, huge and infinite ones mixed in.
std::vector<double> values(std::size_t n, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  const double special[] = {0.0, -0.0, 5e-324, -1e300, kInf, -kInf, 1.0};
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = i % 5 == 3 ? special[(i / 5) % 7] : u(rng);
  return v;
}

TEST(Lanes, ArithmeticKeepsTheBitsOfTheScalarLoop) {
  std::mt19937 rng(3);
  for (std::size_t n : {1u, 3u, 4u, 5u, 8u, 21u, 38u}) {
    const std::vector<double> a = values(n, rng), b = values(n, rng), d = values(n, rng);
    const double c = 0.37;
    std::vector<double> lanes(n), scalar(n);
    forLanes(n, [&]<class V>(std::size_t i) {
      const V x = load<V>(a.data() + i) + c * load<V>(b.data() + i) - load<V>(d.data() + i);
      store(lanes.data() + i,
            rt::lanes::max(rt::lanes::abs(x), load<V>(d.data() + i)) / load<V>(b.data() + i));
    });
    for (std::size_t i = 0; i < n; ++i) {
      const double x = a[i] + c * b[i] - d[i];
      scalar[i] = std::max(std::abs(x), d[i]) / b[i];
    }
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(lanes[i]), std::bit_cast<std::uint64_t>(scalar[i]))
          << "n = " << n << ", i = " << i << ": " << lanes[i] << " vs " << scalar[i];
  }
}

// The largest |e_i| / w_i, NaN when one ratio is NaN, whichever lane holds it.
TEST(Lanes, MaxRatioIsTheWeightedMaximumNorm) {
  std::mt19937 rng(9);
  for (std::size_t n : {1u, 2u, 4u, 7u, 21u}) {
    for (std::size_t nanAt = 0; nanAt <= n; ++nanAt) {
      std::vector<double> e = values(n, rng), w(n);
      for (std::size_t i = 0; i < n; ++i) w[i] = 0.5 + 0.1 * static_cast<double>(i % 3);
      if (nanAt < n) e[nanAt] = std::nan("");
      rt::lanes::MaxRatio ratio;
      forLanes(n, [&]<class V>(std::size_t i) {
        ratio.add(load<V>(e.data() + i), load<V>(w.data() + i));
      });
      double expected = 0.0;
      for (std::size_t i = 0; i < n; ++i) expected = std::max(expected, std::abs(e[i]) / w[i]);
      if (nanAt < n) EXPECT_TRUE(std::isnan(ratio.value())) << "n = " << n << ", NaN at " << nanAt;
      else EXPECT_EQ(ratio.value(), expected) << "n = " << n;
    }
  }
}

// Over single components the maximum is kept as the bits of the largest ratio. It must be the
// floating-point maximum taken one ratio at a time, to the bit: for zeros of either sign,
// subnormal, huge and infinite ratios, and the negative ratios of a negative weight.
TEST(Lanes, MaxRatioOfSinglesIsTheFloatingPointMaximumToTheBit) {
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
    rt::lanes::MaxRatio norm;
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
