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
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) W_(i, j) = (i == j ? 1.0 : 0.0) - c * J_(i, j);
  ++problem_->stats.luDecompositions;
  c_ = c;
  factored_ = lu_.factor(W_);
  return factored_;
}

}  // namespace rt::ode
