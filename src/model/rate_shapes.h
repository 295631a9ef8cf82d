#pragma once
// The three saturating rate laws of the model. Each is evaluated exactly as written: numerator
// and denominator first, then the division. x^n and K^n are formed once each.
#include <cmath>

namespace vemtor {

// Hill activation by x: (V * x^n) / (K^n + x^n).
inline double Act(double x, double V, double n, double K) {
  const double xn = std::pow(x, n);
  return (V * xn) / (std::pow(K, n) + xn);
}

// Hill repression by x: K^n / (K^n + x^n).
inline double Rep(double x, double K, double n) {
  const double Kn = std::pow(K, n);
  return Kn / (Kn + std::pow(x, n));
}

// Saturable (Michaelis-Menten) removal of x: (V * x) / (K + x).
inline double Deg(double x, double V, double K) { return (V * x) / (K + x); }

}  // namespace vemtor
