#pragma once
// The tables of the vectorised power (exact_pow.cpp), computed by the compiler in double-double
// arithmetic from series that converge to far below double-double rounding, and the series
// themselves (the tests check the tables against them and against long double).
//
// log: a base x = 2^k z with z in [kLogZMin, 2 kLogZMin), about [0.704, 1.409), falls in one of
// kLogSize subintervals of z, numbered by the bits of x just below the exponent once the bit
// pattern of kLogZMin is taken off. Subinterval i has a short reciprocal c ~ 1 / (its midpoint)
// and -log c in double-double; then x = 2^k (1/c) (1 + r) with r = z c - 1 small and exact, and
// log x = k log 2 - log c + log1p(r) (the table-driven reduction of P. T. P. Tang,
// "Table-driven implementation of the logarithm function in IEEE floating-point arithmetic",
// ACM TOMS 16 (1990) 378-400). The subinterval that holds 1 has c = 1 exactly, so log x keeps
// its relative accuracy near x = 1, where nothing is subtracted; 1 sits two thirds of the way
// up it, so r spans as much below 1 (where z's ulp is half as large) as above.
//
// exp: t = (128 m + j) log 2 / 128 + s with |s| about log 2 / 256 at most and the table of
// 2^(j/128) in double-double, exp t = 2^m 2^(j/128) exp s (Tang, "Table-driven implementation of
// the exponential function in IEEE floating-point arithmetic", ACM TOMS 15 (1989) 144-157).
#include <array>
#include <bit>
#include <cstdint>

#include "runtime/numeric/double_double.h"

namespace rt::exact_pow_tables {

inline constexpr int kLogBits = 7;
inline constexpr int kLogSize = 1 << kLogBits;
inline constexpr std::uint64_t kOneBits = 0x3ff0000000000000;  // the bit pattern of 1.0
// kOneBits minus the bit pattern of kLogZMin: 1 is subinterval 75's point two thirds up.
inline constexpr std::uint64_t kLogOffset = (75ull << 45) + (1ull << 46) / 3;
inline constexpr double kLogZMin = std::bit_cast<double>(kOneBits - kLogOffset);
inline constexpr int kLogOne = static_cast<int>(kLogOffset >> (52 - kLogBits));  // 75

inline constexpr int kExpBits = 7;
inline constexpr int kExpSize = 1 << kExpBits;

// log((1 + u) / (1 - u)) = 2 atanh u = 2 (u + u^3/3 + u^5/5 + ...), |u| <= 1/3, to well below
// 2^-106 relative.
constexpr DoubleDouble twiceAtanh(DoubleDouble u) {
  const DoubleDouble u2 = u * u;
  DoubleDouble sum{}, power = u;
  for (int k = 1; k < 140; k += 2) {
    const DoubleDouble term = power / DoubleDouble{static_cast<double>(k)};
    if (term.hi == 0 ||
        (term.hi < 0 ? -term.hi : term.hi) < 0x1p-120 * (sum.hi < 0 ? -sum.hi : sum.hi))
      break;
    sum = sum + term;
    power = power * u2;
  }
  return sum + sum;
}

// log 2 = 2 atanh(1/3).
constexpr DoubleDouble ln2() { return twiceAtanh(DoubleDouble{1} / DoubleDouble{3}); }

// log c for c in [1/2, 2]: 2 atanh((c - 1) / (c + 1)).
constexpr DoubleDouble logNearOne(double c) {
  return twiceAtanh(DoubleDouble{twoSum(c, -1.0)} / DoubleDouble{twoSum(c, 1.0)});
}

// exp a for |a| <= 1 by its Taylor series, to well below 2^-106 relative.
constexpr DoubleDouble expSeries(DoubleDouble a) {
  DoubleDouble sum{1}, term{1};
  for (int k = 1; k < 40; ++k) {
    term = term * a / DoubleDouble{static_cast<double>(k)};
    if ((term.hi < 0 ? -term.hi : term.hi) < 0x1p-120 * sum.hi) break;
    sum = sum + term;
  }
  return sum;
}

// The reciprocal c of each log subinterval, and -log c as hi + lo. c has at most 9 significant
// bits and lo lies below 2^-55, so both share one double (one table read instead of two): c in
// its upper bits, and in the lower 40 bits of its significand, which c leaves zero,
// lo 2^40 + 2^-14 in units of c's ulp (to 2^-93 in lo). The two doubles of an entry lie side
// by side, 16-byte aligned, so that one load fetches both.
struct alignas(16) LogEntry {
  double cAndLo = 0, minusLogHi = 0;
};
using LogTable = std::array<LogEntry, kLogSize>;

inline constexpr std::uint64_t kLogCBits = 0xffffff0000000000;  // sign, exponent, 12 bits
inline constexpr double kLogLoScale = 0x1p40, kLogLoBias = 0x1p-14;

constexpr double logReciprocalOf(double cAndLo) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(cAndLo) & kLogCBits);
}
constexpr double minusLogLoOf(double cAndLo) {
  return (cAndLo - logReciprocalOf(cAndLo) - kLogLoBias) / kLogLoScale;  // exact
}

constexpr double packLogReciprocal(double c, double lo) {
  const double ulp =
      std::bit_cast<double>((std::bit_cast<std::uint64_t>(c) & 0x7ff0000000000000) - (52ull << 52));
  const double units = (lo * kLogLoScale + kLogLoBias) / ulp;
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(c) |
                               static_cast<std::uint64_t>(units + 0.5));
}

// z at the start of log subinterval i (i == kLogSize: the end of the last one).
constexpr double logSubintervalStart(int i) {
  return std::bit_cast<double>(kOneBits - kLogOffset + (static_cast<std::uint64_t>(i) << 45));
}

// c ~ 1 / (the midpoint of subinterval i), a multiple of 2^-7 where z < 1 and of 2^-8 where
// z >= 1: then z c - 1, a multiple of 2^-60 below 2^-7, has at most 53 significant bits and a
// fused multiply-add forms it exactly.
constexpr double logReciprocal(int i) {
  if (i == kLogOne) return 1.0;
  const double start = logSubintervalStart(i), end = logSubintervalStart(i + 1);
  const double grid = end <= 1 ? 128 : 256;
  return static_cast<double>(static_cast<long long>(grid * 2 / (start + end) + 0.5)) / grid;
}

consteval LogTable makeLogTable() {
  LogTable t;
  for (int i = 0; i < kLogSize; ++i) {
    const double c = logReciprocal(i);
    const DoubleDouble minusLog = -logNearOne(c);
    t[i] = {packLogReciprocal(c, minusLog.lo), minusLog.hi};
  }
  return t;
}

// 2^(j/128) as hi + lo, side by side as in the log table.
struct alignas(16) ExpEntry {
  double hi = 0, lo = 0;
};
using ExpTable = std::array<ExpEntry, kExpSize>;

consteval ExpTable makeExpTable() {
  ExpTable t;
  const DoubleDouble step = ln2() * DoubleDouble{1.0 / kExpSize};
  for (int j = 0; j < kExpSize; ++j) {
    const DoubleDouble v = expSeries(step * DoubleDouble{static_cast<double>(j)});
    t[j] = {v.hi, v.lo};
  }
  return t;
}

inline constexpr DoubleDouble kLn2 = ln2();
// log 2 = kLn2Short + kLn2ShortLo to 2^-96: kLn2Short keeps 42 significant bits, so that k times
// it is exact for |k| < 2^11.
inline constexpr double kLn2Short =
    std::bit_cast<double>(std::bit_cast<std::uint64_t>(kLn2.hi) & ~std::uint64_t{0x7ff});
inline constexpr double kLn2ShortLo = (kLn2 - DoubleDouble{kLn2Short}).hi;
inline constexpr LogTable kLog = makeLogTable();
inline constexpr ExpTable kExp = makeExpTable();

}  // namespace rt::exact_pow_tables
