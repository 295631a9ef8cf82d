#pragma once
// Numbers as the result files print them: printf "%f" (fixed point, six decimals), with
// not-a-number and infinities spelled NaN, Inf and -Inf. The common case (a magnitude below
// 100 whose millionfold is not within 2^-26 of a half) is inline and without branches on the
// digits, so that a writer's loop over a row keeps its constants in registers; the rest is out
// of line.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vemtor {

// Longest text formatFixed6 can produce: 309 integer digits, sign, point and six decimals.
constexpr std::size_t kFixed6MaxChars = 320;

namespace fixed6 {

// Below this magnitude a * 1e6 stays under 2^52, so the rounded product has a fractional bit
// and the integer arithmetic of the rare path cannot overflow.
constexpr double kFastLimit = 4e9;

// The texts of a number's digits, written four bytes at a time.
struct DigitTexts {
  // The signed integer parts with their point, eight bytes each, at 2w for w < 100 and at
  // 2w + 1 for -w: "d.", "dd.", "-d." or "-dd.", then (in byte 4) the length of that text, so
  // that one four-byte store writes any (what follows overwrites the spare bytes).
  char whole[1600];
  // "000" to "999" and a point, four bytes each: the point ends a whole of three digits, and
  // after a triple of the fraction the next text overwrites it.
  char triples[4000];
  constexpr DigitTexts() : whole{}, triples{} {
    for (int w = 0; w < 200; ++w) {
      char* const text = whole + 8 * w;
      char* t = text;
      if (w % 2) *t++ = '-';
      if (w >= 20) *t++ = static_cast<char>('0' + w / 20);
      *t++ = static_cast<char>('0' + w / 2 % 10);
      *t++ = '.';
      text[4] = static_cast<char>(t - text);
    }
    for (int k = 0; k < 1000; ++k) {
      triples[4 * k] = static_cast<char>('0' + k / 100);
      triples[4 * k + 1] = static_cast<char>('0' + k / 10 % 10);
      triples[4 * k + 2] = static_cast<char>('0' + k % 10);
      triples[4 * k + 3] = '.';
    }
  }
};
inline constexpr DigitTexts kDigitTexts;

// The high half of the 128-bit product of a and b.
inline std::uint64_t multiplyHigh(std::uint64_t a, std::uint64_t b) {
#ifdef __SIZEOF_INT128__
  __extension__ using Wide = unsigned __int128;
  return static_cast<std::uint64_t>((static_cast<Wide>(a) * b) >> 64);
#else
  // From 32-bit halves (Knuth, TAOCP vol. 2, 4.3.1) where the compiler has no 128-bit type.
  const std::uint64_t aLo = a & 0xffffffff, aHi = a >> 32, bLo = b & 0xffffffff, bHi = b >> 32;
  const std::uint64_t low = aLo * bLo, mid1 = aHi * bLo, mid2 = aLo * bHi;
  const std::uint64_t carry = ((low >> 32) + (mid1 & 0xffffffff) + (mid2 & 0xffffffff)) >> 32;
  return aHi * bHi + (mid1 >> 32) + (mid2 >> 32) + carry;
#endif
}

// v of magnitude kFastLimit or more, NaN or infinite.
char* formatOutsideFastRange(double v, char* out);
// Any v, exactly; formatFixed6 hands it what its inline path leaves out.
char* formatRare(double v, char* out);

// The whole w < 100, its sign (when negative) and its point at out; returns their end.
inline char* putWholeBelow100(std::uint64_t w, bool negative, char* out) {
  const std::uint64_t at = 8 * (2 * w + negative);
  std::memcpy(out, kDigitTexts.whole + at, 4);
  return out + kDigitTexts.whole[at + 4];
}

// The six decimals first * 1000 + second (both below 1000) at out; returns their end.
inline char* putDecimals(std::uint64_t first, std::uint64_t second, char* out) {
  std::memcpy(out, kDigitTexts.triples + 4 * first, 4);
  std::memcpy(out + 3, kDigitTexts.triples + 4 * second, 4);
  return out + 6;
}

// The scaled value p = a * 1e6 of 0 <= a, rounded to 2^-25: while p + 2^27 rounds below
// 2^28, it has 25 fractional bits, and its bits less those of 2^27 are round(p * 2^25).
// Beyond, and for NaN and infinities, the difference is at least 2^52. In the default
// rounding mode.
inline std::uint64_t scaledBy2To25(double a) {
  constexpr double kTwo27 = 134217728.0;
  return std::bit_cast<std::uint64_t>(a * 1e6 + kTwo27) - std::bit_cast<std::uint64_t>(kTwo27);
}

}  // namespace fixed6

// Writes v into out (at least kFixed6MaxChars bytes, no terminator) and returns the end.
inline char* formatFixed6(double v, char* out) {
  using namespace fixed6;
  // p = |v| * 1e6 rounded, and q = round(p * 2^25). Unless q / 2^25 is a half, the exact
  // product rounds to n = floor(q / 2^25 + 1/2): halves are doubles here, so each rounding
  // keeps the exact product, p and q / 2^25 on one side of any half. q on a half (p within
  // 2^-26 of it), p of 1e8 - 1/2 or more, NaN and infinities take the rare path.
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 24;
  const std::uint64_t halfUp = scaledBy2To25(std::abs(v)) + kHalf;
  if ((halfUp & (2 * kHalf - 1)) == 0 || halfUp >= (std::uint64_t{100000000} << 25)) [[unlikely]]
    return formatRare(v, out);
  // n * ceil(2^50 / 10^6) is n / 10^6 in 14.50 fixed point, too large by less than
  // 10^8 * 0.16 / 2^50 < 10^-6 / 70: the integer part is the whole, and the fraction stays
  // below the next multiple of 10^-6, so multiplying it by 1000 twice yields its triples.
  const std::uint64_t scaled = (halfUp >> 25) * 1125899907;
  const std::uint64_t whole = scaled >> 50;
  const std::uint64_t fraction = scaled << 14;  // 0.64 fixed point
  out = putWholeBelow100(whole, std::bit_cast<std::uint64_t>(v) >> 63, out);
  // Computed first, so that GCC takes fraction * 1000 from the low half of this product.
  const std::uint64_t first = multiplyHigh(fraction, 1000);
  return putDecimals(first, multiplyHigh(fraction * 1000, 1000), out);
}

}  // namespace vemtor
