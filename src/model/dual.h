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

template <std::size_t N>
struct Dual {
  double v = 0;               // value
  std::array<double, N> d{};  // derivatives along the N directions
};

template <std::size_t N>
Dual<N> operator+(const Dual<N>& a, const Dual<N>& b) {
  Dual<N> r{a.v + b.v};
  for (std::size_t i = 0; i < N; ++i) r.d[i] = a.d[i] + b.d[i];
  return r;
}
template <std::size_t N>
Dual<N> operator-(const Dual<N>& a, const Dual<N>& b) {
  Dual<N> r{a.v - b.v};
  for (std::size_t i = 0; i < N; ++i) r.d[i] = a.d[i] - b.d[i];
  return r;
}
template <std::size_t N>
Dual<N> operator*(const Dual<N>& a, const Dual<N>& b) {
  Dual<N> r{a.v * b.v};
  for (std::size_t i = 0; i < N; ++i) r.d[i] = a.d[i] * b.v + a.v * b.d[i];
  return r;
}
template <std::size_t N>
Dual<N> operator/(const Dual<N>& a, const Dual<N>& b) {
  const double q = a.v / b.v;
  Dual<N> r{q};
  for (std::size_t i = 0; i < N; ++i) r.d[i] = (a.d[i] - q * b.d[i]) / b.v;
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
  Dual<N> r{c - a.v};
  for (std::size_t i = 0; i < N; ++i) r.d[i] = -a.d[i];
  return r;
}
template <std::size_t N>
Dual<N> operator*(double c, const Dual<N>& a) {
  Dual<N> r{c * a.v};
  for (std::size_t i = 0; i < N; ++i) r.d[i] = c * a.d[i];
  return r;
}
template <std::size_t N>
Dual<N> operator*(const Dual<N>& a, double c) {
  return c * a;
}
template <std::size_t N>
Dual<N> operator/(const Dual<N>& a, double c) {
  Dual<N> r{a.v / c};
  for (std::size_t i = 0; i < N; ++i) r.d[i] = a.d[i] / c;
  return r;
}
template <std::size_t N>
Dual<N> operator/(double c, const Dual<N>& b) {
  const double q = c / b.v;
  Dual<N> r{q};
  for (std::size_t i = 0; i < N; ++i) r.d[i] = -q * b.d[i] / b.v;
  return r;
}

// x^n for a constant exponent n: value x^n, derivative n x^(n-1) along every direction.
template <std::size_t N>
Dual<N> pow(const Dual<N>& x, double n) {
  Dual<N> r{std::pow(x.v, n)};
  const double slope = n * std::pow(x.v, n - 1);
  for (std::size_t i = 0; i < N; ++i) r.d[i] = slope * x.d[i];
  return r;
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
