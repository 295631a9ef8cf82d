#include "output/fixed_format.h"

#include <charconv>

namespace vemtor::fixed6 {

namespace {

char* copy(const char* text, char* out) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}

}  // namespace

char* formatOutsideFastRange(double v, char* out) {
  if (std::isnan(v)) return copy("NaN", out);
  if (std::isinf(v)) return copy(v > 0 ? "Inf" : "-Inf", out);
  // Exact decimal expansion rounded to six places, as printf does it in the C locale.
  return std::to_chars(out, out + kFixed6MaxChars, v, std::chars_format::fixed, 6).ptr;
}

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

char* formatRare(double v, char* out) {
  const double a = std::abs(v);
  if (!(a < kFastLimit)) return formatOutsideFastRange(v, out);
  const std::uint64_t micros = scaledMicros(a);
  const std::uint64_t whole = micros / 1000000;
  const auto fraction = static_cast<std::uint32_t>(micros - whole * 1000000);
  if (std::signbit(v)) *out++ = '-';
  out = std::to_chars(out, out + 24, whole).ptr;
  *out++ = '.';
  writeSixDigits(fraction, out);
  return out + 6;
}

}  // namespace vemtor::fixed6
