#include "runtime/ode/iteration_matrix.h"

namespace rt::ode {

void IterationMatrix::start(Problem& problem, double typical) {
  problem_ = &problem;
  typical_.assign(problem.size(), typical);
  haveJacobian_ = fresh_ = factored_ = false;
  c_ = 0.0;
}

void IterationMatrix::formJacobian(double t, const Vec& y) {
  problem_->formJacobian(t, y, typical_, J_);
  haveJacobian_ = fresh_ = true;
  factored_ = false;
}

void IterationMatrix::formJacobian(double t, const Vec& y, const Vec& fy) {
  problem_->formJacobian(t, y, fy, typical_, J_);
  haveJacobian_ = fresh_ = true;
  factored_ = false;
}

bool IterationMatrix::factor(double c) {
  cWanted_ = c;
  if (factoredFor(c)) return true;
  const std::size_t n = J_.rows;
  if (W_.rows != n || W_.cols != n) W_.resize(n, n);  // every element is written below
  // W = I - c J: 0 - c J off the diagonal (a pass that vectorises), then 1 - c J on it.
  const double* __restrict jac = J_.a.data();
  double* __restrict w = W_.a.data();
  for (std::size_t q = 0; q < n * n; ++q) w[q] = 0.0 - c * jac[q];
  for (std::size_t i = 0; i < n; ++i) W_(i, i) = 1.0 - c * J_(i, i);
  ++problem_->stats.luDecompositions;
  c_ = c;
  factored_ = lu_.factor(W_);
  return factored_;
}

}  // namespace rt::ode
