#pragma once
// The state-dependent Hill powers of one evaluation, x^n with a state x and a parameter
// exponent n, formed together so that the exact power (runtime/numeric/exact_pow.h) can take
// four at a time. The results are those of std::pow to the bit, with its special cases (0,
// negative bases, infinities, NaN).
#include <cstddef>

namespace vemtor {

// r[i] = x[i]^n[i] for i < kStatePowers.
constexpr std::size_t kStatePowers = 8;
void statePowers(const double* x, const double* n, double* r);
// The same, taken from the last call to either function when that had these very bases and
// exponents (compared bit for bit): a Jacobian formed where the derivative was just evaluated.
void statePowersOfLastCall(const double* x, const double* n, double* r);

}  // namespace vemtor
