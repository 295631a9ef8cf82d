#pragma once
// Number types on which the model's equations (model/derivatives.h) are also evaluated:
// forward-mode dual numbers, which carry the derivatives along N directions exactly through
// every operation (the chain rule, operation by operation; see Griewank and Walther,
// "Evaluating Derivatives", 2nd ed., SIAM 2008, ch. 3), and dependency sets, which carry
// which states a value depends on, for the sparsity of the Jacobian.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace vemtor {

// Left uninitialised by default (a Jacobian declares dozens of them, each written before it is
// read); Dual<N>{v} has zero derivatives.
template <std::size_t N>
struct Dual {
  double v;                 // value
  std::array<double, N> d;  // derivatives along the N directions
};

template <std::size_t N>
Dual<N> operator+(const Dual<N>& a, const Dual<N>& b) {
  Dual<N> r;
  r.v = a.v + b.v;
  for (std::size_t i = 0; i < N; ++i) r.d[i] = a.d[i] + b.d[i];
  return r;
}
template <std::size_t N>
Dual<N> operator-(const Dual<N>& a, const Dual<N>& b) {
  Dual<N> r;
  r.v = a.v - b.v;
  for (std::size_t i = 0; i < N; ++i) r.d[i] = a.d[i] - b.d[i];
  return r;
}
template <std::size_t N>
Dual<N> operator*(const Dual<N>& a, const Dual<N>& b) {
  Dual<N> r;
  r.v = a.v * b.v;
  for (std::size_t i = 0; i < N; ++i) r.d[i] = a.d[i] * b.v + a.v * b.d[i];
  return r;
}
// One division per quotient: value and derivatives multiply by the reciprocal.
template <std::size_t N>
Dual<N> operator/(const Dual<N>& a, const Dual<N>& b) {
  const double inv = 1.0 / b.v;
  const double q = a.v * inv;
  Dual<N> r;
  r.v = q;
  for (std::size_t i = 0; i < N; ++i) r.d[i] = (a.d[i] - q * b.d[i]) * inv;
  return r;
}
template <std::size_t N>
Dual<N> operator+(const Dual<N>& a, double c) {
  Dual<N> r = a;
  r.v += c;
  return r;
}
template <std::size_t N>
Dual<N> operator+(double c, const Dual<N>& a) {
  return a + c;
}
template <std::size_t N>
Dual<N> operator-(const Dual<N>& a, double c) {
  Dual<N> r = a;
  r.v -= c;
  return r;
}
template <std::size_t N>
Dual<N> operator-(double c, const Dual<N>& a) {
  Dual<N> r;
  r.v = c - a.v;
  for (std::size_t i = 0; i < N; ++i) r.d[i] = -a.d[i];
  return r;
}
template <std::size_t N>
Dual<N> operator*(double c, const Dual<N>& a) {
  Dual<N> r;
  r.v = c * a.v;
  for (std::size_t i = 0; i < N; ++i) r.d[i] = c * a.d[i];
  return r;
}
template <std::size_t N>
Dual<N> operator*(const Dual<N>& a, double c) {
  return c * a;
}
template <std::size_t N>
Dual<N> operator/(const Dual<N>& a, double c) {
  Dual<N> r;
  r.v = a.v / c;
  for (std::size_t i = 0; i < N; ++i) r.d[i] = a.d[i] / c;
  return r;
}
template <std::size_t N>
Dual<N> operator/(double c, const Dual<N>& b) {
  const double inv = 1.0 / b.v;
  const double q = c * inv;
  const double slope = -q * inv;
  Dual<N> r;
  r.v = q;
  for (std::size_t i = 0; i < N; ++i) r.d[i] = slope * b.d[i];
  return r;
}

// x^n for a constant exponent n, given its value xn = x.v^n: derivative n x^(n-1) = n x^n / x
// along every direction (a second power only where x is zero).
template <std::size_t N>
Dual<N> powWithValue(const Dual<N>& x, double n, double xn) {
  Dual<N> r;
  r.v = xn;
  const double slope = x.v != 0 ? n * (xn / x.v) : n * std::pow(x.v, n - 1);
  for (std::size_t i = 0; i < N; ++i) r.d[i] = slope * x.d[i];
  return r;
}
template <std::size_t N>
Dual<N> pow(const Dual<N>& x, double n) {
  return powWithValue(x, n, std::pow(x.v, n));
}

// The set of states (bit k for y(k + 1)) that a value depends on; every operation joins them.
struct Dependencies {
  std::uint32_t states = 0;
};

constexpr Dependencies join(Dependencies a, Dependencies b) { return {a.states | b.states}; }
constexpr Dependencies operator+(Dependencies a, Dependencies b) { return join(a, b); }
constexpr Dependencies operator-(Dependencies a, Dependencies b) { return join(a, b); }
constexpr Dependencies operator*(Dependencies a, Dependencies b) { return join(a, b); }
constexpr Dependencies operator/(Dependencies a, Dependencies b) { return join(a, b); }
constexpr Dependencies operator+(Dependencies a, double) { return a; }
constexpr Dependencies operator+(double, Dependencies a) { return a; }
constexpr Dependencies operator-(Dependencies a, double) { return a; }
constexpr Dependencies operator-(double, Dependencies a) { return a; }
constexpr Dependencies operator*(Dependencies a, double) { return a; }
constexpr Dependencies operator*(double, Dependencies a) { return a; }
constexpr Dependencies operator/(Dependencies a, double) { return a; }
constexpr Dependencies operator/(double, Dependencies a) { return a; }

}  // namespace vemtor
