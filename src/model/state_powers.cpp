#include "model/state_powers.h"

#include <cstring>

#include "runtime/numeric/exact_pow.h"

namespace vemtor {

namespace {

// The bases, exponents and results of the last call. The implicit methods form their Jacobian
// at an accepted point, where the step's last evaluation took these same powers; the Jacobian
// then reads them here instead of forming them again. Bases and exponents are compared bit for
// bit, so a hit gives exactly what the power function would.
struct LastPowers {
  void keep(const double* x, const double* n, const double* r) {
    std::memcpy(this->x, x, kBytes);
    std::memcpy(this->n, n, kBytes);
    std::memcpy(this->r, r, kBytes);
    valid = true;
  }
  static constexpr std::size_t kBytes = kStatePowers * sizeof(double);
  bool valid = false;
  double x[kStatePowers], n[kStatePowers], r[kStatePowers];
};
thread_local LastPowers last;

}  // namespace

void statePowers(const double* x, const double* n, double* r) {
  rt::exactPowers(x, n, r, kStatePowers);
  last.keep(x, n, r);
}

void statePowersOfLastCall(const double* x, const double* n, double* r) {
  constexpr std::size_t kBytes = LastPowers::kBytes;
  if (last.valid && std::memcmp(last.x, x, kBytes) == 0 && std::memcmp(last.n, n, kBytes) == 0) {
    std::memcpy(r, last.r, kBytes);
    return;
  }
  statePowers(x, n, r);
}

}  // namespace vemtor
