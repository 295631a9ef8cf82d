#include "output/fixed_format.h"

#include <charconv>

namespace vemtor::fixed6 {

namespace {

char* copy(const char* text, char* out) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}

// n, the product p = a * 1e6 rounded to an integer, corrected by the exact rounding error of
// the product when p lies on a half (r = p - n = +-0.5).
double roundedHalf(double a, double p, double n, double r) {
  // The rounding error of the product, exactly (Dekker's product: 1e6 has 14 significant
  // bits, so each half of a times 1e6 is exact).
  constexpr double kMillion = 1e6;
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double hi = c - (c - a);
  const double lo = a - hi;
  const double err = (hi * kMillion - p) + lo * kMillion;
  if (err != 0 && (err > 0) == (r > 0)) n += 2 * r;
  return n;
}

// round(a * 1e6) of the exact value of a, ties to even, for 0 <= a < kFastLimit.
std::uint64_t scaledMicros(double a) {
  const double p = a * 1e6;
  // Ties to even, on the rounded product: below 2^52, adding 2^52 leaves no fractional bits,
  // so the sum rounds p to an integer in the default rounding mode.
  constexpr double kTwo52 = 4503599627370496.0;
  double n = (p + kTwo52) - kTwo52;
  const double r = p - n;  // exact
  // Only a product that was rounded onto a half can be on the wrong side of it.
  if (std::abs(r) == 0.5) n = roundedHalf(a, p, n, r);
  return static_cast<std::uint64_t>(n);
}

}  // namespace

char* formatOutsideFastRange(double v, char* out) {
  if (std::isnan(v)) return copy("NaN", out);
  if (std::isinf(v)) return copy(v > 0 ? "Inf" : "-Inf", out);
  // Exact decimal expansion rounded to six places, as printf does it in the C locale.
  return std::to_chars(out, out + kFixed6MaxChars, v, std::chars_format::fixed, 6).ptr;
}

char* formatRare(double v, char* out) {
  const double a = std::abs(v);
  if (!(a < kFastLimit)) return formatOutsideFastRange(v, out);
  const std::uint64_t micros = scaledMicros(a);
  const std::uint64_t whole = micros / 1000000;
  const auto fraction = static_cast<std::uint32_t>(micros - whole * 1000000);
  if (whole < 100) {
    out = putWholeBelow100(whole, std::signbit(v), out);
  } else {
    if (std::signbit(v)) *out++ = '-';
    if (whole < 1000) {
      std::memcpy(out, kDigitTexts.triples + 4 * whole, 4);  // with its point
      out += 4;
    } else {
      out = std::to_chars(out, out + 24, whole).ptr;
      *out++ = '.';
    }
  }
  return putDecimals(fraction / 1000, fraction % 1000, out);
}

}  // namespace vemtor::fixed6
