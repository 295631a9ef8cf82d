#pragma once
// The right-hand side of an ODE system as the solvers see it: counts every evaluation and
// forms Jacobians, from a Jacobian function when the
// problem has one and by finite differences otherwise.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/linalg/dense_matrix.h"
#include "runtime/numeric/stats.h"

namespace rt {

using Vec = std::vector<double>;

// dydt = f(t, y); dydt arrives sized to the system.
using Rhs = std::function<void(double t, const Vec& y, Vec& dydt)>;
// J = df/dy at (t, y); J arrives sized n x n, filled with zeros.
using JacobianFunction = std::function<void(double t, const Vec& y, DenseMatrix& J)>;

class Problem {
 public:
  Problem(Rhs f, std::size_t n, JacobianFunction jacobian = {})
      : f_(std::move(f)), jacobian_(std::move(jacobian)), n_(n) {}

  std::size_t size() const { return n_; }
  bool hasJacobian() const { return static_cast<bool>(jacobian_); }

  void eval(double t, const Vec& y, Vec& dydt) {
    ++stats.rhsEvals;
    dydt.resize(n_);
    f_(t, y, dydt);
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
  Vec fy_;
};

}  // namespace rt
