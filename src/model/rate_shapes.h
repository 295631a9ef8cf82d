#pragma once
// The three saturating rate laws of the model. Each is evaluated exactly as written: numerator
// and denominator first, then the division. x^n and K^n are formed once each. The forms from
// powers and Deg take any number type for the state-dependent values (the equations are also
// evaluated on dual numbers for their Jacobian); parameters are doubles.
#include <cmath>

namespace vemtor {

// Hill activation from the powers xn = x^n and Kn = K^n: (V * xn) / (Kn + xn).
template <class X>
constexpr X ActOfPowers(double V, const X& xn, double Kn) {
  return (V * xn) / (Kn + xn);
}
// Hill repression from the powers xn = x^n and Kn = K^n: Kn / (Kn + xn).
template <class X>
constexpr X RepOfPowers(const X& xn, double Kn) {
  return Kn / (Kn + xn);
}

// Saturable (Michaelis-Menten) removal of x: (V * x) / (K + x).
template <class X>
constexpr X Deg(const X& x, double V, double K) {
  return (V * x) / (K + x);
}

// Hill activation by x: (V * x^n) / (K^n + x^n).
inline double Act(double x, double V, double n, double K) {
  return ActOfPowers(V, std::pow(x, n), std::pow(K, n));
}

// Hill repression by x: K^n / (K^n + x^n).
inline double Rep(double x, double K, double n) {
  return RepOfPowers(std::pow(x, n), std::pow(K, n));
}

}  // namespace vemtor
