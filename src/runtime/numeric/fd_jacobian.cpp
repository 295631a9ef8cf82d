#include "runtime/numeric/fd_jacobian.h"

#include <cmath>
#include <limits>

#include "runtime/numeric/finite.h"

namespace rt {

void fdJacobian(Problem& problem, double t, const Vec& y, const Vec& fy, const Vec& typical,
                DenseMatrix& J) {
  const std::size_t n = y.size();
  const double sqrtEps = std::sqrt(std::numeric_limits<double>::epsilon());
  J.resize(n, n);
  Vec yp = y;
  Vec fp(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double scale = std::max(std::abs(y[j]), typical[j]);
    double del = sqrtEps * (scale > 0 ? scale : 1.0);
    if (y[j] < 0) del = -del;
    // The increment actually applied: guards against one lost to rounding.
    double applied = (y[j] + del) - y[j];
    while (applied == 0.0) {
      del *= 16.0;
      applied = (y[j] + del) - y[j];
    }
    yp[j] = y[j] + applied;
    problem.evalForJacobian(t, yp, fp);
    if (!allFinite(fp)) {
      // The state may sit at the edge of where f is defined: difference from the other side.
      applied = (y[j] - applied) - y[j];
      yp[j] = y[j] + applied;
      problem.evalForJacobian(t, yp, fp);
    }
    for (std::size_t i = 0; i < n; ++i) J(i, j) = (fp[i] - fy[i]) / applied;
    yp[j] = y[j];
  }
  ++problem.stats.jacobianEvals;
}

void fdTimeDerivative(Problem& problem, double t, const Vec& y, const Vec& fy, double direction,
                      Vec& dfdt) {
  const std::size_t n = y.size();
  const double sqrtEps = std::sqrt(std::numeric_limits<double>::epsilon());
  double del = sqrtEps * std::max(std::abs(t), 1.0) * (direction < 0 ? -1.0 : 1.0);
  const double applied = (t + del) - t;
  Vec fp(n);
  problem.evalForJacobian(t + applied, y, fp);
  dfdt.resize(n);
  for (std::size_t i = 0; i < n; ++i) dfdt[i] = (fp[i] - fy[i]) / applied;
}

}  // namespace rt
