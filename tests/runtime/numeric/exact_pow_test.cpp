// The exact power gives std::pow's bits for every input, its tables hold what they claim, its
// error before rounding stays inside the bound that its certification rests on, and it leaves
// few model-like powers to std::pow.
#include "runtime/numeric/exact_pow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "runtime/numeric/exact_pow_tables.h"

namespace rt {
namespace {

namespace tables = exact_pow_tables;

double relative(DoubleDouble got, DoubleDouble want) { return std::abs((got - want).hi / want.hi); }

double relative(long double got, long double want) {
  return static_cast<double>(std::abs((got - want) / want));
}

// The powers of two to 2^-100, the logarithms to 2^-92 (their low parts share a double with c):
// against long double (64 bits) and against identities between the two series.
TEST(ExactPowTables, HoldLogarithmsAndPowersOfTwo) {
  EXPECT_EQ(tables::kLn2.hi, std::numbers::ln2);
  EXPECT_LT(relative((long double)tables::kLn2.hi + tables::kLn2.lo, std::log(2.0L)), 0x1p-62);
  EXPECT_LT(relative(tables::expSeries(tables::kLn2), DoubleDouble{2}), 0x1p-100);
  for (int i = 0; i < tables::kLogSize; ++i) {
    const double c = tables::logReciprocalOf(tables::kLog[i].cAndLo);
    const DoubleDouble minusLog{tables::kLog[i].minusLogHi,
                                tables::minusLogLoOf(tables::kLog[i].cAndLo)};
    EXPECT_EQ(c, tables::logReciprocal(i)) << i;  // unpacked whole
    if (i == tables::kLogOne) {
      EXPECT_EQ(c, 1.0);
      EXPECT_EQ(minusLog.hi, 0.0);
      continue;
    }
    EXPECT_LT(relative((long double)minusLog.hi + minusLog.lo, -std::log((long double)c)), 0x1p-62)
        << i;
    EXPECT_LT(relative(tables::expSeries(minusLog) * DoubleDouble{c}, DoubleDouble{1}), 0x1p-92)
        << i;
  }
  for (int j = 0; j < tables::kExpSize; ++j) {
    const DoubleDouble t{tables::kExp[j].hi, tables::kExp[j].lo};
    EXPECT_LT(relative((long double)t.hi + t.lo, std::exp2((long double)j / tables::kExpSize)),
              0x1p-62)
        << j;
    const int k = (tables::kExpSize - j) % tables::kExpSize;
    const DoubleDouble mirror{tables::kExp[k].hi, tables::kExp[k].lo};
    EXPECT_LT(relative(t * mirror, DoubleDouble{j == 0 ? 1.0 : 2.0}), 0x1p-100) << j;
  }
}

// The reduction's bounds: every z of subinterval i gives r = z c - 1 exactly in a fused
// multiply-add, with |r| <= 0.0068 (the log1p polynomial's range); the subinterval with c = 1 is
// the one that holds 1; elsewhere |log c| exceeds every |r| of its subinterval or is 0, and
// |log c| < log 2 - 0.3 (the conditions of the sums).
TEST(ExactPowTables, KeepTheReducedArgumentSmallAndExact) {
  EXPECT_LE(tables::logSubintervalStart(tables::kLogOne), 1.0);
  EXPECT_GT(tables::logSubintervalStart(tables::kLogOne + 1), 1.0);
  EXPECT_EQ(tables::logSubintervalStart(tables::kLogSize), 2 * tables::kLogZMin);
  double widest = 0;
  for (int i = 0; i < tables::kLogSize; ++i) {
    const double c = tables::logReciprocalOf(tables::kLog[i].cAndLo);
    const double start = tables::logSubintervalStart(i);
    const double last = std::nextafter(tables::logSubintervalStart(i + 1), 0.0);
    double r = 0;
    for (double z : {start, std::nextafter(start, 2.0), (start + last) / 2, last}) {
      const DoubleDouble p = twoProduct(z, c);
      const DoubleDouble exact = twoSum(p.hi - 1, p.lo);  // p.hi - 1 is exact: p.hi is near 1
      EXPECT_EQ(exact.lo, 0.0) << i << " " << z;
      EXPECT_EQ(std::fma(z, c, -1.0), exact.hi) << i << " " << z;
      r = std::max(r, std::abs(exact.hi));
    }
    widest = std::max(widest, r);
    const double logC = std::abs(tables::kLog[i].minusLogHi);
    EXPECT_LT(logC, std::numbers::ln2 - 0.3) << i;
    if (c != 1) {
      EXPECT_GT(logC, 1.1 * r) << i;
    }
  }
  EXPECT_LE(widest, 0.0068);
  EXPECT_GT(widest, 0.005);  // the bound is not loose either
  // k log 2 is exact in its upper part for every k of a normal x.
  EXPECT_EQ(std::fma(1025.0, tables::kLn2Short, -1025.0 * tables::kLn2Short), 0.0);
  EXPECT_LT(relative((long double)tables::kLn2Short + tables::kLn2ShortLo, std::log(2.0L)),
            0x1p-62);
}

// x^n in double-double from the tables' series: log x = k log 2 + log m with m in
// [0.75, 1.5), exp t = 2^K exp(t - K log 2); to about 2^-100 relative for |t| <= 700.
DoubleDouble referencePower(double x, double n) {
  int e = 0;
  double m = std::frexp(x, &e);  // [0.5, 1)
  if (m < 0.75) m *= 2, --e;
  const DoubleDouble logX =
      DoubleDouble{static_cast<double>(e)} * tables::kLn2 + tables::logNearOne(m);
  const DoubleDouble t = logX * DoubleDouble{n};
  const double k = std::nearbyint(t.hi / std::numbers::ln2);
  const DoubleDouble s = t - DoubleDouble{k} * tables::kLn2;
  const DoubleDouble v = tables::expSeries(s);
  return {std::ldexp(v.hi, static_cast<int>(k)), std::ldexp(v.lo, static_cast<int>(k))};
}

// The certification keeps a result only where the double-double value before rounding is
// within 2^-64 of x^n (exact_pow.cpp): the measured error must stay inside it over the whole
// range, near x = 1 and at the largest n and n log x included.
TEST(ExactPow, ErrorBeforeRoundingStaysInsideTheCertifiedBound) {
  if (!exactPowersVectorised()) GTEST_SKIP() << "no vectorised path on this processor";
  std::mt19937_64 gen(7);
  // Down to n log x = -670 only, where the low part is still a normal double.
  std::uniform_real_distribution<double> logBase(-670, 700), exponent(-64, 64), unit(0, 1);
  std::vector<double> x, n;
  for (int i = 0; i < 60000; ++i) {
    const double ex = exponent(gen);
    x.push_back(std::exp(logBase(gen) / ex));
    n.push_back(ex);
    x.push_back(1 + (unit(gen) - 0.5) * 0.01);  // the subinterval of 1
    n.push_back(ex);
    x.push_back(std::exp(unit(gen) * 9 - 4.5));  // the model's range
    n.push_back(1.5 + 2.5 * unit(gen));
  }
  std::vector<double> hi(x.size()), lo(x.size());
  exactPowersUnrounded(x.data(), n.data(), hi.data(), lo.data(), x.size());
  double worst = 0;
  std::size_t covered = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::isnan(hi[i])) continue;  // outside the range: left to std::pow
    ++covered;
    const double err = relative(DoubleDouble{hi[i], lo[i]}, referencePower(x[i], n[i]));
    EXPECT_LE(err, 0x1p-64) << "x " << x[i] << " n " << n[i];
    worst = std::max(worst, err);
  }
  EXPECT_GT(covered, x.size() * 9 / 10);
  RecordProperty("worst_log2_error", std::to_string(std::log2(worst)));
}

void expectStdPowBits(const std::vector<double>& x, const std::vector<double>& n) {
  std::vector<double> r(x.size());
  exactPowers(x.data(), n.data(), r.data(), x.size());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double want = std::pow(x[i], n[i]);
    if (std::memcmp(&want, &r[i], sizeof want) != 0 && ++wrong <= 10)
      ADD_FAILURE() << std::hexfloat << "x " << x[i] << " n " << n[i] << ": " << r[i]
                    << ", std::pow " << want;
  }
  EXPECT_EQ(wrong, 0u) << "of " << x.size();
}

// Millions of random powers, log-uniform bases 1e-6 to 1e6 and exponents 0.5 to 8, in batches
// of every length 1 to 11 (the blocks of four and the padded rest).
TEST(ExactPow, GivesStdPowBitsForRandomPowers) {
  std::mt19937_64 gen(2024);
  std::uniform_real_distribution<double> logBase(std::log(1e-6), std::log(1e6)), exponent(0.5, 8);
  for (int round = 0; round < 50; ++round) {
    std::vector<double> x, n;
    for (int i = 0; i < 100000; ++i) {
      x.push_back(std::exp(logBase(gen)));
      n.push_back(exponent(gen));
    }
    expectStdPowBits(x, n);
    for (std::size_t len = 1, at = 0; at + len <= 200; at += len, len = len % 11 + 1) {
      const std::vector<double> xs(x.begin() + at, x.begin() + at + len);
      expectStdPowBits(xs, std::vector<double>(n.begin() + at, n.begin() + at + len));
    }
  }
}

TEST(ExactPow, GivesStdPowBitsAtTheEdges) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double minNormal = std::numeric_limits<double>::min();
  const double maxDouble = std::numeric_limits<double>::max();
  std::vector<double> bases = {0.0,
                               -0.0,
                               tiny,
                               minNormal / 3,
                               minNormal,
                               0.5,
                               1.0,
                               2.0,
                               4.0,
                               10.0,
                               -2.0,
                               -0.5,
                               -inf,
                               inf,
                               nan,
                               1e300,
                               maxDouble,
                               1e-300,
                               0.7044270833333334,
                               1.408854166666667,
                               0.99,
                               1.01};
  std::vector<double> exponents = {0.0, -0.0,  1.0,     -1.0,  2.0, 3.0,  0.5,
                                   1.5, 2.5,   3.82,    -2.7,  8,   64,   64.5,
                                   -64, 1e-20, -1e-300, 1e300, inf, -inf, nan};
  for (double k = -8; k <= 8; ++k) {  // x within ulps of 1
    bases.push_back(1 + k * 0x1p-52);
    bases.push_back(1 + k * 0x1p-30);
  }
  std::vector<double> x, n;
  for (double b : bases)
    for (double e : exponents) {
      x.push_back(b);
      n.push_back(e);
    }
  // n log x near 0, near +-700 (the end of the range) and near overflow and underflow (709,
  // -708 and -745): for each t, bases around exp(t / n).
  for (double t : {1e-10, -1e-10, 699.9, 700.1, -699.9, -700.1, 709.7, 709.8, -708.3, -745.1})
    for (double e : {0.5, 2.0, 3.5, 7.9}) {
      double b = std::exp(t / e);
      for (int k = 0; k < 20; ++k, b = std::nextafter(b, inf)) {
        x.push_back(b);
        n.push_back(e);
      }
    }
  // Exact powers and exact rounding midpoints: s^3 = (s^2)^1.5 has 54 bits for an 18-bit odd s.
  for (double s = (1 << 17) + 1; s < (1 << 17) + 400; s += 2) {
    x.push_back(s * s);
    n.push_back(1.5);
    x.push_back(s * s);
    n.push_back(0.5);
  }
  expectStdPowBits(x, n);
}

// Model-like powers (bases 1e-4 to 1e2, Hill exponents 1.5 to 4): about a thirtieth of them lie
// within the certification margin of a midpoint (2 (1/64 + 2^-14 |n log x|) of them, n log x
// about 10 in the mean), and nothing else is left to std::pow.
TEST(ExactPow, LeavesFewModelPowersToStdPow) {
  if (!exactPowersVectorised()) GTEST_SKIP() << "no vectorised path on this processor";
  std::mt19937_64 gen(99);
  std::uniform_real_distribution<double> logBase(std::log(1e-4), std::log(1e2)), exponent(1.5, 4);
  std::vector<double> x(400000), n(x.size()), r(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::exp(logBase(gen)), n[i] = exponent(gen);
  const double fraction =
      static_cast<double>(exactPowers(x.data(), n.data(), r.data(), x.size())) / x.size();
  EXPECT_LT(fraction, 0.036);
  EXPECT_GT(fraction, 0.03);
}

}  // namespace
}  // namespace rt
