#include "model/state_powers.h"

#include <cmath>
#include <cstring>

// The build compiles this file alone with -fopenmp-simd and VEMTOR_VECTOR_POW (CMake option of
// the same name): the flag enables the `omp simd` directives below and nothing else (no OpenMP
// run time). The declaration gives the compiler the vector variants of
// pow that glibc's libmvec provides, which <math.h> announces only under -ffast-math; the
// compiler then calls the four-wide AVX2 variant in the clone for processors that have it and
// the two-wide SSE one otherwise. libmvec is part of the C library, static archive included.
#if defined(VEMTOR_VECTOR_POW) && defined(__GNUC__) && !defined(__clang__) && \
    defined(__x86_64__) && defined(__GLIBC__)
#define VEMTOR_LIBMVEC_POW 1
extern "C" {
#pragma omp declare simd notinbranch
double pow(double, double) noexcept;
}
#endif

namespace vemtor {

namespace {

#ifdef VEMTOR_LIBMVEC_POW
__attribute__((target_clones("avx2", "default"))) void powers(const double* __restrict x,
                                                              const double* __restrict n,
                                                              double* __restrict r) {
#pragma omp simd
  for (std::size_t i = 0; i < kStatePowers; ++i) r[i] = pow(x[i], n[i]);
}
#else
void powers(const double* x, const double* n, double* r) {
  for (std::size_t i = 0; i < kStatePowers; ++i) r[i] = std::pow(x[i], n[i]);
}
#endif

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
  powers(x, n, r);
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
