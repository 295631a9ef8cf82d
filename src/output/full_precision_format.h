#pragma once
// Numbers with 17 significant digits, as printf "%.17g" prints them, so that every double
// reads back as itself; not-a-number and infinities spelled NaN, Inf and -Inf as in the
// six-decimal format.
#include <cstddef>

namespace vemtor {

// Longest text formatFull17 can produce ("-1.2345678901234567e-308").
constexpr std::size_t kFull17MaxChars = 32;

// Writes v into out (at least kFull17MaxChars bytes, no terminator) and returns the end.
char* formatFull17(double v, char* out);

}  // namespace vemtor
