#pragma once
// The right-hand side of an ODE system as the solvers see it: counts every evaluation and
// forms Jacobians, from a Jacobian function when the
// problem has one and by finite differences otherwise.
#include <cstddef>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "runtime/linalg/dense_matrix.h"
#include "runtime/numeric/stats.h"

namespace rt {

using Vec = std::vector<double>;

// dydt = f(t, y); dydt arrives sized to the system.
using Rhs = std::function<void(double t, const Vec& y, Vec& dydt)>;
// J = df/dy at (t, y). J arrives sized n x n: filled with zeros the first time, and afterwards
// as this function left it the last time it filled that matrix (the solvers keep a Jacobian
// untouched until they form the next one in its place). A function that writes the same
// entries every time may leave the others alone; one that does not must zero what it skips.
using JacobianFunction = std::function<void(double t, const Vec& y, DenseMatrix& J)>;

// The times at which f and its Jacobian are evaluated: a time below lo stands for lo, else one
// above hi for hi (NaN stays NaN).
struct TimeWindow {
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();
  double of(double t) const { return t < lo ? lo : (hi < t ? hi : t); }
};

class Problem {
 public:
  Problem(Rhs f, std::size_t n, JacobianFunction jacobian = {})
      : f_(std::move(f)), jacobian_(std::move(jacobian)), n_(n) {}

  std::size_t size() const { return n_; }
  bool hasJacobian() const { return static_cast<bool>(jacobian_); }
  // Every evaluation from now on is taken at its time within `window` (the whole line at first).
  void evaluateWithin(const TimeWindow& window) { window_ = window; }

  void eval(double t, const Vec& y, Vec& dydt) {
    ++stats.rhsEvals;
    dydt.resize(n_);
    f_(window_.of(t), y, dydt);
  }
  // An evaluation spent on a finite-difference derivative.
  void evalForJacobian(double t, const Vec& y, Vec& dydt) {
    ++stats.jacobianRhsEvals;
    eval(t, y, dydt);
  }

  // J = df/dy at (t, y), with fy = f(t, y): from the Jacobian function, or else by finite
  // differences (fdJacobian, with `typical` the magnitudes below which states count as small).
  // Counted in stats.jacobianEvals either way.
  void formJacobian(double t, const Vec& y, const Vec& fy, const Vec& typical, DenseMatrix& J);
  // The same where f(t, y) is not known yet: the finite differences evaluate it first.
  void formJacobian(double t, const Vec& y, const Vec& typical, DenseMatrix& J);

  Stats stats;

 private:
  void jacobianFromFunction(double t, const Vec& y, DenseMatrix& J);

  Rhs f_;
  JacobianFunction jacobian_;
  std::size_t n_;
  TimeWindow window_;
  Vec fy_;
};

}  // namespace rt
