#include "output/fixed_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string fixed6(double v) {
  char buf[vemtor::kFixed6MaxChars];
  return std::string(buf, vemtor::formatFixed6(v, buf));
}

std::string printfF(double v) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

TEST(FixedFormat, MatchesPrintfOnChosenValues) {
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -0.25,
                           1e-9,
                           -1e-9,
                           208.0,
                           0.0000005,
                           0.0000015,
                           0.0078125,
                           -0.0078125,
                           2.5e-7,
                           0.999999949999,
                           123456789.123456789,
                           1e22,
                           1e300,
                           -1e300,
                           DBL_MAX,
                           -DBL_MAX,
                           DBL_MIN,
                           std::numeric_limits<double>::denorm_min(),
                           9007199254740993.0,
                           0.1,
                           0.3,
                           2.0 / 3.0,
                           -5e-7};
  for (const double v : values) EXPECT_EQ(fixed6(v), printfF(v)) << "value " << v;
}

// Random bit patterns cover every exponent; values near small integers and halves of the
// sixth decimal cover the rounding.
TEST(FixedFormat, MatchesPrintfOnRandomValues) {
  std::mt19937_64 gen(20261222);
  for (int k = 0; k < 1000000; ++k) {
    double v;
    if (k % 2 == 0) {
      const std::uint64_t bits = gen();
      std::memcpy(&v, &bits, sizeof v);
      if (!std::isfinite(v)) continue;
    } else {
      const double scale = std::pow(10.0, static_cast<int>(gen() % 12) - 6);
      v = (static_cast<double>(gen() % 2000001) - 1000000.0) * scale / 64.0;
    }
    ASSERT_EQ(fixed6(v), printfF(v)) << "value " << v;
  }
}

// Magnitudes of result values (10^-8 to 10^3, evenly in their logarithm, either sign), the
// doubles beside decimal halves of them, and the edges of the inline path: 100, where three
// digits begin, 2^27 / 10^6, where the scaled value loses its fine bits, and 4e9.
TEST(FixedFormat, MatchesPrintfAcrossResultMagnitudes) {
  std::mt19937_64 gen(15);
  std::uniform_real_distribution<double> exponent(-8, 3);
  for (int k = 0; k < 3000000; ++k) {
    double v = std::pow(10.0, exponent(gen));
    if (k % 3 == 1) {  // next to a half of the sixth decimal
      const double half = (std::floor(v * 1e6) + 0.5) / 1e6;
      v = half;
      for (int step = static_cast<int>(gen() % 7) - 3; step != 0; step += step > 0 ? -1 : 1)
        v = std::nextafter(v, step > 0 ? 1e300 : -1e300);
    }
    if (gen() % 2) v = -v;
    ASSERT_EQ(fixed6(v), printfF(v)) << "value " << v;
  }
  for (const double edge :
       {99.9999995, 99.9999994999, 100.0, 134.217728, 134.2177275, 1e3, 3999999999.999999, 4e9}) {
    double v = edge;
    for (int step = 0; step < 40; ++step, v = std::nextafter(v, 1e300))
      for (const double w : {v, -v}) ASSERT_EQ(fixed6(w), printfF(w)) << "value " << w;
    v = edge;
    for (int step = 0; step < 40; ++step, v = std::nextafter(v, 0.0))
      for (const double w : {v, -v}) ASSERT_EQ(fixed6(w), printfF(w)) << "value " << w;
  }
}

// Halves of the sixth decimal: exact ones (odd multiples of 2^-7) round to even; the doubles
// nearest to decimal halves (and their neighbours) lie just beside the half and round away
// from it, although their product by 1e6 may round onto it.
TEST(FixedFormat, RoundsHalvesLikePrintf) {
  std::mt19937_64 gen(5);
  for (int k = -20000; k <= 20000; ++k) {
    const double exact = std::ldexp(static_cast<double>(k), -7) + static_cast<double>(gen() % 5000);
    const double decimal =
        static_cast<double>(gen() % 4000000) + (static_cast<double>(gen() % 1000000) + 0.5) * 1e-6;
    for (const double h : {exact, decimal, -decimal})
      for (const double v : {h, std::nextafter(h, 1e300), std::nextafter(h, -1e300)})
        ASSERT_EQ(fixed6(v), printfF(v)) << "value " << v;
  }
  for (const double v : {3999999999.9999995, 4e9, std::nextafter(4e9, 0.0), 4294967296.5})
    EXPECT_EQ(fixed6(v), printfF(v)) << "value " << v;
}

// Every six-digit fraction, after integer parts of one and of several digits, either sign.
TEST(FixedFormat, MatchesPrintfOnEveryFraction) {
  for (int f = 0; f < 1000000; ++f) {
    const double micros = static_cast<double>(f) * 1e-6;
    for (const double v : {7.0 + micros, -(31415.0 + micros)})
      ASSERT_EQ(fixed6(v), printfF(v)) << "value " << v;
  }
}

// Small negatives keep their sign, as printf's do; magnitudes from 1e17 on, where doubles are
// whole numbers spaced more than 1 apart, print every digit of their exact value.
TEST(FixedFormat, NegativeZeroesAndLargeMagnitudes) {
  for (const double v : {-1e-9, -4.9e-7, -0.0, -std::numeric_limits<double>::denorm_min()})
    EXPECT_EQ(fixed6(v), "-0.000000") << "value " << v;
  EXPECT_EQ(fixed6(1e17), "100000000000000000.000000");
  EXPECT_EQ(fixed6(-123456789012345678.0), "-123456789012345680.000000");
  for (double v = 1e17; v < 1e300; v *= 7.77)
    for (const double w : {v, -v, std::nextafter(v, 0.0)}) ASSERT_EQ(fixed6(w), printfF(w)) << w;
}

TEST(FixedFormat, SpellsNonFiniteValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(fixed6(nan), "NaN");
  EXPECT_EQ(fixed6(-nan), "NaN");
  EXPECT_EQ(fixed6(std::numeric_limits<double>::infinity()), "Inf");
  EXPECT_EQ(fixed6(-std::numeric_limits<double>::infinity()), "-Inf");
}

}  // namespace
