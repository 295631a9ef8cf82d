#include "model/state_powers.h"

#include <cstring>

#include "runtime/numeric/exact_pow.h"

namespace vemtor {

namespace {

// The bases, exponents and results of the last call. The implicit methods form their Jacobian
// at an accepted point, where the step's last evaluation took these same powers; the Jacobian
// then reads them here instead of forming them again. Bases and exponents are compared bit for
// bit, so a hit gives exactly what the power function would. `valid` is false while a call is
// open (its bases written, its results not yet formed).
struct LastPowers {
  static constexpr std::size_t kBytes = kStatePowers * sizeof(double);
  bool valid = false;
  StatePowerCall call;
};
thread_local LastPowers last;

}  // namespace

StatePowerCall& openStatePowers() {
  last.valid = false;
  return last.call;
}

const double* formStatePowers() {
  rt::exactPowers(last.call.x, last.call.n, last.call.r, kStatePowers);
  last.valid = true;
  return last.call.r;
}

void statePowers(const double* x, const double* n, double* r) {
  StatePowerCall& call = openStatePowers();
  std::memcpy(call.x, x, LastPowers::kBytes);
  std::memcpy(call.n, n, LastPowers::kBytes);
  std::memcpy(r, formStatePowers(), LastPowers::kBytes);
}

void statePowersOfLastCall(const double* x, const double* n, double* r) {
  constexpr std::size_t kBytes = LastPowers::kBytes;
  if (last.valid && std::memcmp(last.call.x, x, kBytes) == 0 &&
      std::memcmp(last.call.n, n, kBytes) == 0) {
    std::memcpy(r, last.call.r, kBytes);
    return;
  }
  statePowers(x, n, r);
}

}  // namespace vemtor
