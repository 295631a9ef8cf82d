#pragma once
// Double-double arithmetic: a value hi + lo held as two doubles, |lo| <= ulp(hi)/2, about 106
// significant bits. The error-free transformations are those of T. J. Dekker, "A floating-point
// technique for extending the available precision", Numer. Math. 18 (1971) 224-242 (the sum
// without a branch is Knuth's, TAOCP vol. 2, 4.2.2); the product splits its factors as Dekker
// and Veltkamp do, so it needs no fused multiply-add and evaluates at compile time. Every
// function is constexpr: the tables of the exact power are computed with them by the compiler.
// Round to nearest is assumed, as everywhere in the program.

namespace rt {

struct DoubleDouble {
  double hi = 0, lo = 0;
};

// a + b exactly, when |a| >= |b| or a == 0.
constexpr DoubleDouble fastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a + b exactly, whatever the magnitudes.
constexpr DoubleDouble twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a = hi + lo with hi holding the upper 26 bits of a's significand (Veltkamp's splitting).
constexpr DoubleDouble split(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double hi = c - (c - a);
  return {hi, a - hi};
}

// a * b exactly (barring overflow and underflow). Every partial product is exact, so a fused
// multiply-add that a compiler may form here changes nothing.
constexpr DoubleDouble twoProduct(double a, double b) {
  const double p = a * b;
  const DoubleDouble x = split(a), y = split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr DoubleDouble operator+(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = twoSum(a.hi, b.hi), t = twoSum(a.lo, b.lo);
  const DoubleDouble u = fastTwoSum(s.hi, s.lo + t.hi);
  return fastTwoSum(u.hi, u.lo + t.lo);
}

constexpr DoubleDouble operator-(DoubleDouble a) { return {-a.hi, -a.lo}; }
constexpr DoubleDouble operator-(DoubleDouble a, DoubleDouble b) { return a + -b; }

constexpr DoubleDouble operator*(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = twoProduct(a.hi, b.hi);
  return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// Long division: three quotient digits, each from the remainder of the ones before.
constexpr DoubleDouble operator/(DoubleDouble a, DoubleDouble b) {
  const double q1 = a.hi / b.hi;
  const DoubleDouble r1 = a - b * DoubleDouble{q1};
  const double q2 = r1.hi / b.hi;
  const DoubleDouble r2 = r1 - b * DoubleDouble{q2};
  const double q3 = r2.hi / b.hi;
  return fastTwoSum(q1, q2) + DoubleDouble{q3};
}

}  // namespace rt
