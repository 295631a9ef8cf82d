#pragma once
// The right-hand side of an ODE system as the solvers see it: counts every evaluation and
// remembers the point of the latest one.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/ode/stats.h"

namespace rt::ode {

using Vec = std::vector<double>;

// dydt = f(t, y); dydt arrives sized to the system.
using Rhs = std::function<void(double t, const Vec& y, Vec& dydt)>;

class Problem {
 public:
  Problem(Rhs f, std::size_t n) : f_(std::move(f)), n_(n) { lastY_.reserve(n); }

  std::size_t size() const { return n_; }

  void eval(double t, const Vec& y, Vec& dydt) {
    ++stats.rhsEvals;
    dydt.resize(n_);
    f_(t, y, dydt);
    lastT_ = t;
    lastY_ = y;
    hasLast_ = true;
  }
  // An evaluation spent on a finite-difference derivative.
  void evalForJacobian(double t, const Vec& y, Vec& dydt) {
    ++stats.jacobianRhsEvals;
    eval(t, y, dydt);
  }
  // True when the latest evaluation was at exactly (t, y).
  bool lastEvalAt(double t, const Vec& y) const { return hasLast_ && lastT_ == t && lastY_ == y; }

  Stats stats;

 private:
  Rhs f_;
  std::size_t n_;
  double lastT_ = 0;
  Vec lastY_;
  bool hasLast_ = false;
};

}  // namespace rt::ode
