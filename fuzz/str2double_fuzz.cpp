// The text-to-number conversion: never fails, gives NaN exactly when the text is not one
// plain decimal number, agrees with the decimal conversion otherwise, and reads back the
// shortest text of any double.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "runtime/text/number_scan.h"
#include "runtime/text/str2double.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const double v = rt::str2double(text);
  std::size_t b = 0, e = text.size();
  while (b < e && rt::isScanSpace(text[b])) ++b;
  while (e > b && rt::isScanSpace(text[e - 1])) --e;
  const std::string_view body = text.substr(b, e - b);
  const bool decimal = !body.empty() && rt::decimalNumberLength(body) == body.size();
  fuzz::require(std::isnan(v) != decimal, "NaN exactly for a text that is not a number");
  if (decimal) {
    const std::string copy(body);
    const double expected = std::strtod(copy.c_str(), nullptr);
    fuzz::require(v == expected || (std::isinf(v) && v == expected), "agrees with strtod");
  }
  if (size >= sizeof(double)) {
    double d;
    std::memcpy(&d, data, sizeof d);
    if (std::isfinite(d)) {
      char buf[40];
      const auto r = std::to_chars(buf, buf + sizeof buf, d);
      fuzz::require(rt::str2double(std::string_view(buf, r.ptr - buf)) == d,
                    "the shortest text of a double reads back as it");
    }
  }
  return 0;
}
