#pragma once
// Numbers as the result files print them: printf "%f" (fixed point, six decimals), with
// not-a-number and infinities spelled NaN, Inf and -Inf. The common case (a magnitude below
// 100 whose scaled value does not round from a half) is inline and without branches on the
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

// "00" to "99", two characters each.
inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The texts of the inline path, in one object so that a loop keeps one address for both.
struct DigitTexts {
  // The integer parts 0 to 99 with their point, four bytes each: "d." or "dd.", then the
  // length of that text in the last byte, so that one four-byte store writes either (what
  // follows overwrites the spare bytes).
  char whole[400];
  // "000" to "999", four bytes each (the last one spare, for four-byte stores).
  char triples[4000];
  constexpr DigitTexts() : whole{}, triples{} {
    for (int w = 0; w < 100; ++w) {
      char* t = whole + 4 * w;
      if (w >= 10) *t++ = static_cast<char>('0' + w / 10);
      *t++ = static_cast<char>('0' + w % 10);
      *t = '.';
      whole[4 * w + 3] = static_cast<char>(w < 10 ? 2 : 3);
    }
    for (int k = 0; k < 1000; ++k) {
      triples[4 * k] = static_cast<char>('0' + k / 100);
      triples[4 * k + 1] = static_cast<char>('0' + k / 10 % 10);
      triples[4 * k + 2] = static_cast<char>('0' + k % 10);
    }
  }
};
inline constexpr DigitTexts kDigitTexts;

// The high half of the 128-bit product of a and b.
inline std::uint64_t multiplyHigh(std::uint64_t a, std::uint64_t b) {
  __extension__ using Wide = unsigned __int128;
  return static_cast<std::uint64_t>((static_cast<Wide>(a) * b) >> 64);
}

// v of magnitude kFastLimit or more, NaN or infinite.
char* formatOutsideFastRange(double v, char* out);
// n, the rounded product p = a * 1e6 rounded to an integer, corrected by the exact rounding
// error of the product when p lies on a half (r = p - n = +-0.5).
double roundedHalf(double a, double p, double n, double r);
// Any v, exactly; formatFixed6 hands it what its inline path leaves out.
char* formatRare(double v, char* out);

// round(a * 1e6) of the exact value of a, ties to even, for 0 <= a < kFastLimit.
inline std::uint64_t scaledMicros(double a) {
  const double p = a * 1e6;
  // Ties to even, on the rounded product: below 2^52, adding 2^52 leaves no fractional bits,
  // so the sum rounds p to an integer in the default rounding mode.
  constexpr double kTwo52 = 4503599627370496.0;
  double n = (p + kTwo52) - kTwo52;
  const double r = p - n;  // exact
  // Only a product that was rounded onto a half can be on the wrong side of it.
  if (std::abs(r) == 0.5) [[unlikely]]
    n = roundedHalf(a, p, n, r);
  return static_cast<std::uint64_t>(n);
}

// The six digits of f < 10^6, with leading zeros. f * ceil(2^32 / 10^4) is f / 10^4 in 32.32
// fixed point, too large by less than f * 0.2704 / 2^32 < 10^-4 / 1.58: the integer part is
// the first pair, and the fraction stays below the next multiple of 10^-4, so multiplying it
// by 100 twice yields the other pairs exactly.
inline void writeSixDigits(std::uint32_t f, char* out) {
  constexpr std::uint64_t kLow32 = 0xffffffffu;
  const std::uint64_t t1 = std::uint64_t{f} * 429497;
  const std::uint64_t t2 = (t1 & kLow32) * 100;
  const std::uint64_t t3 = (t2 & kLow32) * 100;
  std::memcpy(out, kDigitPairs + 2 * (t1 >> 32), 2);
  std::memcpy(out + 2, kDigitPairs + 2 * (t2 >> 32), 2);
  std::memcpy(out + 4, kDigitPairs + 2 * (t3 >> 32), 2);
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
  // q = round(p * 2^25) for p = |v| * 1e6. p rounds to n = floor(q / 2^25 + 1/2) unless
  // q / 2^25 is a half: q is the nearest to p * 2^25, so it lies on p's side of any half it is
  // not on. Those, and p of 1e8 - 1/2 or more, take the rare path.
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 24;
  const std::uint64_t halfUp = scaledBy2To25(std::abs(v)) + kHalf;
  if ((halfUp & (2 * kHalf - 1)) == 0 || halfUp >= (std::uint64_t{100000000} << 25))
      [[unlikely]]
    return formatRare(v, out);
  // n * ceil(2^50 / 10^6) is n / 10^6 in 14.50 fixed point, too large by less than
  // 10^8 * 0.16 / 2^50 < 10^-6 / 70: the integer part is the whole, and the fraction stays
  // below the next multiple of 10^-6, so multiplying it by 1000 twice yields its triples.
  const std::uint64_t scaled = (halfUp >> 25) * 1125899907;
  const std::uint64_t whole = scaled >> 50;
  const std::uint64_t fraction = scaled << 14;  // 0.64 fixed point
  *out = '-';
  out += std::bit_cast<std::uint64_t>(v) >> 63;
  std::memcpy(out, kDigitTexts.whole + 4 * whole, 4);
  out += kDigitTexts.whole[4 * whole + 3];
  std::memcpy(out, kDigitTexts.triples + 4 * multiplyHigh(fraction, 1000), 4);
  std::memcpy(out + 3, kDigitTexts.triples + 4 * multiplyHigh(fraction * 1000, 1000), 4);
  return out + 6;
}

}  // namespace vemtor
