#pragma once
// Numbers as the result files print them: printf "%f" (fixed point, six decimals), with
// not-a-number and infinities spelled NaN, Inf and -Inf. The common case (a magnitude below
// 4e9) is inline, so that a writer's loop over a row keeps its constants in registers; the
// rest is out of line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vemtor {

// Longest text formatFixed6 can produce: 309 integer digits, sign, point and six decimals.
constexpr std::size_t kFixed6MaxChars = 320;

namespace fixed6 {

// Below this magnitude a * 1e6 stays under 2^52, so the rounded product has a fractional bit
// and the integer arithmetic below cannot overflow.
constexpr double kFastLimit = 4e9;

// "00" to "99", two characters each.
inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// v of magnitude kFastLimit or more, NaN or infinite.
char* formatOutsideFastRange(double v, char* out);
// n, the rounded product p = a * 1e6 rounded to an integer, corrected by the exact rounding
// error of the product when p lies on a half (r = p - n = +-0.5).
double roundedHalf(double a, double p, double n, double r);
// The digits of whole >= 100, then the point and the six digits of fraction.
char* wholeFrom100(std::uint64_t whole, std::uint32_t fraction, char* out);

// round(a * 1e6) of the exact value of a, ties to even, for 0 <= a < kFastLimit.
inline std::uint64_t scaledMicros(double a) {
  const double p = a * 1e6;
  // Ties to even, on the rounded product: below 2^52, adding 2^52 leaves no fractional bits,
  // so the sum rounds p to an integer in the default rounding mode.
  constexpr double kTwo52 = 4503599627370496.0;
  double n = (p + kTwo52) - kTwo52;
  const double r = p - n;  // exact
  // Only a product that was rounded onto a half can be on the wrong side of it.
  if (std::abs(r) == 0.5) [[unlikely]]
    n = roundedHalf(a, p, n, r);
  return static_cast<std::uint64_t>(n);
}

// The six digits of f < 10^6, with leading zeros. f * ceil(2^32 / 10^4) is f / 10^4 in 32.32
// fixed point, too large by less than f * 0.2704 / 2^32 < 10^-4 / 1.58: the integer part is
// the first pair, and the fraction stays below the next multiple of 10^-4, so multiplying it
// by 100 twice yields the other pairs exactly.
inline void writeSixDigits(std::uint32_t f, char* out) {
  constexpr std::uint64_t kLow32 = 0xffffffffu;
  const std::uint64_t t1 = std::uint64_t{f} * 429497;
  const std::uint64_t t2 = (t1 & kLow32) * 100;
  const std::uint64_t t3 = (t2 & kLow32) * 100;
  std::memcpy(out, kDigitPairs + 2 * (t1 >> 32), 2);
  std::memcpy(out + 2, kDigitPairs + 2 * (t2 >> 32), 2);
  std::memcpy(out + 4, kDigitPairs + 2 * (t3 >> 32), 2);
}

}  // namespace fixed6

// Writes v into out (at least kFixed6MaxChars bytes, no terminator) and returns the end.
inline char* formatFixed6(double v, char* out) {
  const double a = std::abs(v);
  if (!(a < fixed6::kFastLimit)) [[unlikely]]
    return fixed6::formatOutsideFastRange(v, out);
  const std::uint64_t micros = fixed6::scaledMicros(a);
  const std::uint64_t whole = micros / 1000000;
  const auto fraction = static_cast<std::uint32_t>(micros - whole * 1000000);
  if (std::signbit(v)) *out++ = '-';
  if (whole < 10) {
    *out++ = static_cast<char>('0' + whole);
  } else if (whole < 100) {
    std::memcpy(out, fixed6::kDigitPairs + 2 * whole, 2);
    out += 2;
  } else {
    return fixed6::wholeFrom100(whole, fraction, out);
  }
  *out++ = '.';
  fixed6::writeSixDigits(fraction, out);
  return out + 6;
}

}  // namespace vemtor
