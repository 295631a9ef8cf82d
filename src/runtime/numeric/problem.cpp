#include "runtime/numeric/problem.h"

#include "runtime/numeric/fd_jacobian.h"

namespace rt {

void Problem::formJacobian(double t, const Vec& y, const Vec& fy, const Vec& typical,
                           DenseMatrix& J) {
  if (jacobian_) jacobianFromFunction(t, y, J);
  else fdJacobian(*this, t, y, fy, typical, J);
}

void Problem::formJacobian(double t, const Vec& y, const Vec& typical, DenseMatrix& J) {
  if (jacobian_) {
    jacobianFromFunction(t, y, J);
    return;
  }
  evalForJacobian(t, y, fy_);
  fdJacobian(*this, t, y, fy_, typical, J);
}

void Problem::jacobianFromFunction(double t, const Vec& y, DenseMatrix& J) {
  // Zeroing all n^2 entries for a function that writes a few of them would cost more than it.
  if (J.rows != n_ || J.cols != n_ || J.a.size() != n_ * n_) J.resize(n_, n_);
  jacobian_(window_.of(t), y, J);
  ++stats.jacobianEvals;
}

}  // namespace rt
