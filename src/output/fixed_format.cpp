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

// Below this magnitude a * 1e6 stays under 2^52, so the rounded product has a fractional bit
// and the integer arithmetic below cannot overflow.
constexpr double kFastLimit = 4e9;

// round(a * 1e6) of the exact value of a, ties to even, for 0 <= a < kFastLimit.
std::uint64_t scaledMicros(double a) {
  constexpr double kMillion = 1e6;
  const double p = a * kMillion;
  // The rounding error of the product, exactly (Dekker's product: 1e6 has 14 significant
  // bits, so each half of a times 1e6 is exact).
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double hi = c - (c - a);
  const double lo = a - hi;
  const double err = (hi * kMillion - p) + lo * kMillion;
  double n = std::nearbyint(p);  // ties to even, on the rounded product
  const double r = p - n;        // exact
  // Only a product that was rounded onto a half can be on the wrong side of it.
  if (std::abs(r) == 0.5 && err != 0 && (err > 0) == (r > 0)) n += 2 * r;
  return static_cast<std::uint64_t>(n);
}

}  // namespace

char* formatFixed6(double v, char* out) {
  if (std::isnan(v)) return copy("NaN", out);
  if (std::isinf(v)) return copy(v > 0 ? "Inf" : "-Inf", out);
  const double a = std::abs(v);
  if (!(a < kFastLimit))
    // Exact decimal expansion rounded to six places, as printf does it in the C locale.
    return std::to_chars(out, out + kFixed6MaxChars, v, std::chars_format::fixed, 6).ptr;

  const std::uint64_t micros = scaledMicros(a);
  if (std::signbit(v)) *out++ = '-';
  out = std::to_chars(out, out + 24, micros / 1000000).ptr;
  *out++ = '.';
  std::uint64_t fraction = micros % 1000000;
  for (int k = 5; k >= 0; --k) {
    out[k] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return out + 6;
}

}  // namespace vemtor
