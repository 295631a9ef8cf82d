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

// The same formed in the kept call itself, without copies: the caller writes the bases into x
// and the exponents into n of the call that openStatePowers() returns, then formStatePowers()
// forms r there and returns it.
struct StatePowerCall {
  double x[kStatePowers], n[kStatePowers], r[kStatePowers];
};
StatePowerCall& openStatePowers();
const double* formStatePowers();

// The same, taken from the last call to any of these functions when that had these very bases
// and exponents (compared bit for bit): a Jacobian formed where the derivative was just
// evaluated.
void statePowersOfLastCall(const double* x, const double* n, double* r);

}  // namespace vemtor
