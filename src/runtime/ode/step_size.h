#pragma once
// Step-size helpers shared by the methods.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/ode/stepper.h"

namespace rt::ode {

// Smallest step magnitude that still changes the time t: 16 units in the last place of t.
inline double minStep(double t) {
  const double a = std::abs(t);
  // The next double above a finite a >= 0 has the next bit pattern (the largest finite one's
  // is infinity's), as std::nextafter toward infinity gives it.
  const double above = a < std::numeric_limits<double>::infinity()
                           ? std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) + 1)
                           : std::nextafter(a, std::numeric_limits<double>::infinity());
  return 16.0 * (above - a);
}

// Limits a step magnitude h (> 0) from t so that the step stays within hMax and does not pass
// tStop (tEnd or a breakpoint); a step that would leave less than 10% of itself before tStop
// is stretched to tStop, as long as that stays within hMax.
// Returns the new time; `last` tells whether it is tStop (then exactly tStop).
inline double stepTarget(double t, double& h, const StepControl& control, double tStop,
                         bool& last) {
  h = std::min(h, control.hMax);
  const double remaining = std::abs(tStop - t);
  // MaxStep is honoured up to the drift that rounding leaves in a time reached by many steps,
  // so that a span of whole MaxSteps does not end in a sliver of a step.
  last = 1.1 * h >= remaining && remaining <= control.hMax * (1.0 + 1e-9);
  if (last) {
    h = remaining;
    return tStop;
  }
  return t + control.direction * h;
}

// Bounds lo <= log2 x <= hi on a positive normal double x, with hi - lo < 2e-4, without a
// logarithm: the exponent of x, and for its significand m in [a, a + 1/32) the chord of log2
// over that interval. log2 is concave, so the chord lies below it, by at most
// h^2 / 8 max|log2''| = (1/32)^2 / (8 ln 2) < 1.77e-4 (the interpolation error of a chord); both
// ends are widened by 1e-9, far beyond the rounding in the table (std::log2) and in the sums.
// For a step ratio c / e^(1/p) the bounds of log2 e decide most comparisons of such ratios
// with each other or with fixed factors; only the close ones need the power itself.
// Returns false (and leaves lo, hi) for anything else: zero, subnormal, negative, inf, NaN.
struct Log2Bounds {
  double lo = 0, hi = 0;
};

namespace detail {
inline constexpr int kLog2Chords = 32;
inline constexpr double kLog2ChordGap = 1.77e-4;
inline constexpr double kLog2Slack = 1e-9;
// log2(1 + i / 32), i = 0..32, and the chords' slopes.
struct Log2Table {
  std::array<double, kLog2Chords + 1> at{};
  std::array<double, kLog2Chords> slope{};
  Log2Table() {
    for (int i = 0; i <= kLog2Chords; ++i) at[i] = std::log2(1.0 + i / double(kLog2Chords));
    for (int i = 0; i < kLog2Chords; ++i) slope[i] = (at[i + 1] - at[i]) * kLog2Chords;
  }
};
inline const Log2Table kLog2Table;
}  // namespace detail

// The chord of log2Bounds: lo = chord - kLog2Slack, hi = chord + kLog2ChordGap + kLog2Slack.
inline bool log2Chord(double x, double& chord) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  // Positive normal: the biased exponent in 1..2046 and no sign.
  constexpr std::uint64_t kSmallestNormal = std::uint64_t{1} << 52;
  if (bits - kSmallestNormal >= (std::uint64_t{2046} << 52)) return false;
  const int exponent = static_cast<int>(bits >> 52) - 1023;
  const int i = static_cast<int>((bits >> 47) & (detail::kLog2Chords - 1));
  // The significand's offset from the chord's start: exact, in [0, 1/32).
  const double offset = std::bit_cast<double>((bits & ((std::uint64_t{1} << 47) - 1)) |
                                              std::bit_cast<std::uint64_t>(1.0)) -
                        1.0;
  chord = exponent + (detail::kLog2Table.at[i] + offset * detail::kLog2Table.slope[i]);
  return true;
}

inline bool log2Bounds(double x, Log2Bounds& b) {
  double chord;
  if (!log2Chord(x, chord)) return false;
  b.lo = chord - detail::kLog2Slack;
  b.hi = chord + (detail::kLog2ChordGap + detail::kLog2Slack);
  return true;
}

// Bounds within kLog2Slack of std::log2 x (off by an ulp or two at most) for a positive finite
// x: for constants, whose logarithm is taken once.
inline Log2Bounds tightLog2Bounds(double x) {
  const double l = std::log2(x);
  return {l - detail::kLog2Slack, l + detail::kLog2Slack};
}

// log2Bounds of a positive normal x, and unbounded ones (-inf, inf) for anything else.
inline Log2Bounds log2BoundsOf(double x) {
  Log2Bounds b{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  log2Bounds(x, b);
  return b;
}

// Standard starting-step estimate for a method of order p (one extra evaluation of f).
double initialStep(Problem& problem, const StepControl& control, const Vec& y0, const Vec& f0,
                   int order);

}  // namespace rt::ode
