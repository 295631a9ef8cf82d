#pragma once
// Numbers as the result files print them: printf "%f" (fixed point, six decimals), with
// not-a-number and infinities spelled NaN, Inf and -Inf.
#include <cstddef>

namespace vemtor {

// Longest text formatFixed6 can produce: 309 integer digits, sign, point and six decimals.
constexpr std::size_t kFixed6MaxChars = 320;

// Writes v into out (at least kFixed6MaxChars bytes, no terminator) and returns the end.
char* formatFixed6(double v, char* out);

}  // namespace vemtor
