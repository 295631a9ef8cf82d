#include "output/fixed_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vemtor {

namespace {

char* copy(const char* text, char* out) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}

// "00" to "99", two characters each.
constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Below this magnitude a * 1e6 stays under 2^52, so the rounded product has a fractional bit
// and the integer arithmetic below cannot overflow.
constexpr double kFastLimit = 4e9;

// round(a * 1e6) of the exact value of a, ties to even, for 0 <= a < kFastLimit.
std::uint64_t scaledMicros(double a) {
  constexpr double kMillion = 1e6;
  const double p = a * kMillion;
  // Ties to even, on the rounded product: below 2^52, adding 2^52 leaves no fractional bits,
  // so the sum rounds p to an integer in the default rounding mode.
  constexpr double kTwo52 = 4503599627370496.0;
  double n = (p + kTwo52) - kTwo52;
  const double r = p - n;  // exact
  // Only a product that was rounded onto a half can be on the wrong side of it.
  if (std::abs(r) == 0.5) [[unlikely]] {
    // The rounding error of the product, exactly (Dekker's product: 1e6 has 14 significant
    // bits, so each half of a times 1e6 is exact).
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    const double lo = a - hi;
    const double err = (hi * kMillion - p) + lo * kMillion;
    if (err != 0 && (err > 0) == (r > 0)) n += 2 * r;
  }
  return static_cast<std::uint64_t>(n);
}

// The six digits of f < 10^6, with leading zeros. f * ceil(2^32 / 10^4) is f / 10^4 in 32.32
// fixed point, too large by less than f * 0.2704 / 2^32 < 10^-4 / 1.58: the integer part is
// the first pair, and the fraction stays below the next multiple of 10^-4, so multiplying it
// by 100 twice yields the other pairs exactly.
void writeSixDigits(std::uint32_t f, char* out) {
  constexpr std::uint64_t kLow32 = 0xffffffffu;
  const std::uint64_t t1 = std::uint64_t{f} * 429497;
  const std::uint64_t t2 = (t1 & kLow32) * 100;
  const std::uint64_t t3 = (t2 & kLow32) * 100;
  std::memcpy(out, kDigitPairs + 2 * (t1 >> 32), 2);
  std::memcpy(out + 2, kDigitPairs + 2 * (t2 >> 32), 2);
  std::memcpy(out + 4, kDigitPairs + 2 * (t3 >> 32), 2);
}

}  // namespace

char* formatFixed6(double v, char* out) {
  const double a = std::abs(v);
  if (!(a < kFastLimit)) {
    if (std::isnan(v)) return copy("NaN", out);
    if (std::isinf(v)) return copy(v > 0 ? "Inf" : "-Inf", out);
    // Exact decimal expansion rounded to six places, as printf does it in the C locale.
    return std::to_chars(out, out + kFixed6MaxChars, v, std::chars_format::fixed, 6).ptr;
  }

  const std::uint64_t micros = scaledMicros(a);
  const std::uint64_t whole = micros / 1000000;
  const auto fraction = static_cast<std::uint32_t>(micros - whole * 1000000);
  if (std::signbit(v)) *out++ = '-';
  if (whole < 10) {
    *out++ = static_cast<char>('0' + whole);
  } else if (whole < 100) {
    std::memcpy(out, kDigitPairs + 2 * whole, 2);
    out += 2;
  } else {
    out = std::to_chars(out, out + 24, whole).ptr;
  }
  *out++ = '.';
  writeSixDigits(fraction, out);
  return out + 6;
}

}  // namespace vemtor
