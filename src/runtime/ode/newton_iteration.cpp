#include "runtime/ode/newton_iteration.h"

#include <algorithm>
#include <cmath>

#include "runtime/ode/fd_jacobian.h"

namespace rt::ode {

namespace {
constexpr int kMaxIterations = 5;
// An iterate counts as converged when its predicted remaining error, in units of the error
// weights, is below this fraction of the local error tolerance.
constexpr double kKappa = 0.03;
constexpr double kDivergentRate = 0.9;
// Corrections this small are at the level of rounding.
constexpr double kNegligible = 1e-10;
// A solve needing this many iterations with an old Jacobian asks for a new one.
constexpr int kSlowIterations = 4;
}  // namespace

void SimplifiedNewton::start(Problem& problem, const StepControl& control) {
  problem_ = &problem;
  typical_.assign(problem.size(), control.absTol / control.relTol);
  haveJacobian_ = fresh_ = factored_ = slow_ = false;
  c_ = 0.0;
}

void SimplifiedNewton::formJacobian(double t, const Vec& y) {
  problem_->evalForJacobian(t, y, fy_);
  formJacobian(t, y, fy_);
}

void SimplifiedNewton::formJacobian(double t, const Vec& y, const Vec& fy) {
  fdJacobian(*problem_, t, y, fy, typical_, J_);
  haveJacobian_ = fresh_ = true;
  factored_ = slow_ = false;
}

bool SimplifiedNewton::prepare(double c) {
  if (factored_ && c == c_) return true;
  const std::size_t n = J_.rows;
  W_.resize(n, n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) W_(i, j) = (i == j ? 1.0 : 0.0) - c * J_(i, j);
  ++problem_->stats.luDecompositions;
  c_ = c;
  factored_ = lu_.factor(W_);
  return factored_;
}

NewtonOutcome SimplifiedNewton::solve(double t, const Vec& psi, const Vec& weight, Vec& Y) {
  const std::size_t n = Y.size();
  delta_.resize(n);
  double previous = 0.0;
  for (int k = 0; k < kMaxIterations; ++k) {
    problem_->eval(t, Y, f_);
    for (std::size_t i = 0; i < n; ++i) delta_[i] = psi[i] + c_ * f_[i] - Y[i];
    lu_.solve(delta_);
    double norm = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double r = std::abs(delta_[i]) / weight[i];
      if (!(r <= norm)) norm = r;  // keeps NaN
    }
    if (!std::isfinite(norm)) return NewtonOutcome::NonFinite;
    for (std::size_t i = 0; i < n; ++i) Y[i] += delta_[i];
    if (norm <= kNegligible) return converged(k);
    // The first correction alone says nothing about the distance to the solution: with an
    // iteration matrix far from the true one, a small correction can hide a large error. So
    // convergence is judged from the rate, which needs a second iterate.
    if (k > 0) {
      const double theta = norm / previous;
      if (theta >= kDivergentRate) return NewtonOutcome::NotConverged;
      const double eta = theta / (1.0 - theta);
      if (eta * norm <= kKappa) return converged(k);
    }
    previous = norm;
  }
  return NewtonOutcome::NotConverged;
}

NewtonOutcome SimplifiedNewton::converged(int k) {
  if (k + 1 >= kSlowIterations && !fresh_) slow_ = true;
  return NewtonOutcome::Converged;
}

}  // namespace rt::ode
