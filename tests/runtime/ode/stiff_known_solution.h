#pragma once
// A stiff linear system with a known solution: three decoupled modes z_i with rates 1, 100 and
// 1e4 relax toward smooth forcing terms g_i(t), z_i' = -lambda_i (z_i - g_i) + g_i', and are
// mixed by a fixed rotation y = Q z, so that the Jacobian is full. From z_i(0) = g_i(0) + 1 the
// solution is z_i = g_i(t) + exp(-lambda_i t): a fast initial transient, then smooth motion.
#include <cmath>

#include "runtime/ode/stepper.h"

namespace rt::ode::testing {

namespace stiff_detail {

inline constexpr double kRate[3] = {1.0, 100.0, 1e4};
inline constexpr double kC = 0.6, kS = 0.8;  // cosine and sine of the two plane rotations

inline void rotate(const double* z, double* y) {
  const double a = kC * z[0] - kS * z[1], b = kS * z[0] + kC * z[1];
  y[0] = a;
  y[1] = kC * b - kS * z[2];
  y[2] = kS * b + kC * z[2];
}

inline void rotateBack(const double* y, double* z) {
  const double b = kC * y[1] + kS * y[2];
  z[2] = -kS * y[1] + kC * y[2];
  z[0] = kC * y[0] + kS * b;
  z[1] = -kS * y[0] + kC * b;
}

inline void forcing(double t, double* g, double* dg) {
  g[0] = std::sin(t);
  dg[0] = std::cos(t);
  g[1] = std::cos(2 * t);
  dg[1] = -2 * std::sin(2 * t);
  g[2] = 1 + std::exp(-t / 2);
  dg[2] = -0.5 * std::exp(-t / 2);
}

}  // namespace stiff_detail

inline void stiffRhs(double t, const Vec& y, Vec& dydt) {
  using namespace stiff_detail;
  double z[3], g[3], dg[3], dz[3];
  rotateBack(y.data(), z);
  forcing(t, g, dg);
  for (int i = 0; i < 3; ++i) dz[i] = -kRate[i] * (z[i] - g[i]) + dg[i];
  rotate(dz, dydt.data());
}

inline Vec stiffSolution(double t) {
  using namespace stiff_detail;
  double z[3], g[3], dg[3];
  forcing(t, g, dg);
  for (int i = 0; i < 3; ++i) z[i] = g[i] + std::exp(-kRate[i] * t);
  Vec y(3);
  rotate(z, y.data());
  return y;
}

}  // namespace rt::ode::testing
