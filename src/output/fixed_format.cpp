#include "output/fixed_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vemtor {

namespace {
char* copy(const char* text, char* out) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}
}  // namespace

char* formatFixed6(double v, char* out) {
  if (std::isnan(v)) return copy("NaN", out);
  if (std::isinf(v)) return copy(v > 0 ? "Inf" : "-Inf", out);
  // Exact decimal expansion rounded to six places, as printf does it in the C locale.
  return std::to_chars(out, out + kFixed6MaxChars, v, std::chars_format::fixed, 6).ptr;
}

}  // namespace vemtor
