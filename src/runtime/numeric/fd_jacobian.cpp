#include "runtime/numeric/fd_jacobian.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/numeric/finite.h"

namespace rt {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// A column whose rounding level exceeds this share of its largest change keeps fewer than a
// third of the digits of the sqrt(eps)-accurate difference that a well-scaled increment gives:
// eps^(1/3).
const double kRoundingDominates = std::cbrt(kEps);

// f at y with state j moved by about del (signed) into fp; returns the increment actually
// applied, re-derived from the perturbed value so that rounding cannot lose it. Where the
// perturbed derivative is not finite (the state at the edge of where f is defined), the state
// is moved to the other side.
double perturbedRhs(Problem& problem, double t, Vec& yp, std::size_t j, double del, Vec& fp) {
  const double yj = yp[j];
  double applied = (yj + del) - yj;
  while (applied == 0.0) {
    del *= 16.0;
    applied = (yj + del) - yj;
  }
  yp[j] = yj + applied;
  problem.evalForJacobian(t, yp, fp);
  if (!allFinite(fp)) {
    applied = (yj - applied) - yj;
    yp[j] = yj + applied;
    problem.evalForJacobian(t, yp, fp);
  }
  yp[j] = yj;
  return applied;
}

// The rounding level of f (one unit in the last place of the largest |f_i|, perturbed or not)
// over the largest change of a column: near 1 when the difference is all rounding.
double roundingShare(const Vec& fy, const Vec& fp) {
  double change = 0.0, rounding = 0.0;
  for (std::size_t i = 0; i < fy.size(); ++i) {
    change = std::max(change, std::abs(fp[i] - fy[i]));
    rounding = std::max(rounding, kEps * std::max(std::abs(fp[i]), std::abs(fy[i])));
  }
  return change > 0.0 ? rounding / change : std::numeric_limits<double>::infinity();
}

// True when the column differenced with the larger increment `wide` (fq) agrees with the one
// from `narrow` (fp) within the rounding error of the latter and sqrt(eps) of its own size: f is
// linear enough over the wider increment for its column to be taken.
bool sameColumn(const Vec& fy, const Vec& fp, double narrow, const Vec& fq, double wide) {
  for (std::size_t i = 0; i < fy.size(); ++i) {
    const double a = (fp[i] - fy[i]) / narrow, b = (fq[i] - fy[i]) / wide;
    const double rounding = 4.0 * kEps * std::max(std::abs(fp[i]), std::abs(fy[i]));
    if (std::abs(a - b) > rounding / std::abs(narrow) + std::sqrt(kEps) * std::abs(b)) return false;
  }
  return true;
}

}  // namespace

void fdJacobian(Problem& problem, double t, const Vec& y, const Vec& fy, const Vec& typical,
                DenseMatrix& J) {
  const std::size_t n = y.size();
  const double sqrtEps = std::sqrt(kEps);
  J.resize(n, n);
  Vec yp = y;
  Vec fp(n), fq(n);
  for (std::size_t j = 0; j < n; ++j) {
    // The increment of J. E. Dennis, R. B. Schnabel, Numerical Methods for Unconstrained
    // Optimization and Nonlinear Equations, Prentice-Hall 1983, Sec. 5.4.
    const double size = std::max(std::abs(y[j]), typical[j]);
    const double sign = y[j] < 0 ? -1.0 : 1.0;
    double applied = perturbedRhs(problem, t, yp, j, sign * sqrtEps * (size > 0 ? size : 1.0), fp);
    // A small state's increment is tied to `typical`, not to the state, and can be so small
    // that the column is mostly rounding: a small component's derivative then couples to the
    // others through noise, and a linear invariant of the equations is lost in the Newton
    // iterations. Such a column is differenced again with the increment grown to the typical
    // size itself and taken from there where both agree (increments adapted to the observed
    // change of f as in D. E. Salane, Adaptive routines for forming Jacobians numerically,
    // Sandia report SAND86-1319, 1986).
    if (std::abs(y[j]) < typical[j] && roundingShare(fy, fp) > kRoundingDominates) {
      const double wide = perturbedRhs(problem, t, yp, j, sign * typical[j], fq);
      if (sameColumn(fy, fp, applied, fq, wide)) {
        fp.swap(fq);
        applied = wide;
      }
    }
    for (std::size_t i = 0; i < n; ++i) J(i, j) = (fp[i] - fy[i]) / applied;
  }
  ++problem.stats.jacobianEvals;
}

void fdTimeDerivative(Problem& problem, double t, const Vec& y, const Vec& fy, double direction,
                      Vec& dfdt) {
  const std::size_t n = y.size();
  const double sqrtEps = std::sqrt(kEps);
  double del = sqrtEps * std::max(std::abs(t), 1.0) * (direction < 0 ? -1.0 : 1.0);
  const double applied = (t + del) - t;
  Vec fp(n);
  problem.evalForJacobian(t + applied, y, fp);
  dfdt.resize(n);
  for (std::size_t i = 0; i < n; ++i) dfdt[i] = (fp[i] - fy[i]) / applied;
}

}  // namespace rt
