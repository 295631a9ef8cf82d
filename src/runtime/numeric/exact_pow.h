#pragma once
// Powers x^n of a batch, with exactly the bits that std::pow gives, every special case
// included. On x86-64 with the GNU C library and a processor with AVX2 and FMA, eight at a time
// (two registers of four) are formed in double-double arithmetic and a result is kept only
// where it is certified to be the correctly rounded power, which the C library's pow (stated
// to err by at most 0.54 ulp) then returns too; every other one, and every base or exponent
// outside the range that certification covers, is left to std::pow (exact_pow.cpp has the
// argument). Elsewhere this is a loop of std::pow.
#include <cstddef>

namespace rt {

// r[i] = std::pow(x[i], n[i]) for i < count, bit for bit. Returns how many of them were left
// to std::pow itself.
std::size_t exactPowers(const double* x, const double* n, double* r, std::size_t count);

// Whether exactPowers runs its vectorised path on this processor.
bool exactPowersVectorised();

// For the tests of the vectorised path: hi[i] + lo[i], the double-double value of x[i]^n[i]
// that it rounds, or NaN in hi[i] where the base or exponent lies outside its range. Only
// where exactPowersVectorised() holds.
void exactPowersUnrounded(const double* x, const double* n, double* hi, double* lo,
                          std::size_t count);

}  // namespace rt
