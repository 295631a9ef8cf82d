#include "output/full_precision_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vemtor {

char* formatFull17(double v, char* out) {
  const char* special = std::isnan(v) ? "NaN" : std::isinf(v) ? (v > 0 ? "Inf" : "-Inf") : nullptr;
  if (special) {
    const std::size_t n = std::strlen(special);
    std::memcpy(out, special, n);
    return out + n;
  }
  // Fixed to the C locale, unlike printf; the same text as "%.17g" there.
  return std::to_chars(out, out + kFull17MaxChars, v, std::chars_format::general, 17).ptr;
}

}  // namespace vemtor
