#pragma once
// The three-stage Lobatto IIIa collocation equations on a mesh x_0 < ... < x_N, with h the width
// of interval i, f_i = f(x_i, y_i) and
//
//   ymid_i = (y_i + y_{i+1}) / 2 - h / 8 (f_{i+1} - f_i),   fmid_i = f(x_i + h/2, ymid_i),
//   phi_i  = y_{i+1} - y_i - h / 6 (f_i + 4 fmid_i + f_{i+1}) = 0,
//
// together with the boundary conditions bc(y_0, y_N) = 0. On each interval the solution is the
// cubic Hermite interpolant S of (y_i, f_i) and (y_{i+1}, f_{i+1}); phi_i = 0 is the condition
// S'(x_mid) = f(x_mid, S(x_mid)), so S is C1 and collocates the ODE at both ends and the middle.
#include <cstddef>
#include <vector>

#include "runtime/bvp/bordered_abd.h"
#include "runtime/bvp/bvp_solver.h"
#include "runtime/numeric/problem.h"

namespace rt::bvp {

// Everything one evaluation of the discrete equations at an iterate produces.
struct CollocationValues {
  std::vector<Vec> f;     // at the N + 1 mesh points
  std::vector<Vec> ymid;  // at the N interval midpoints
  std::vector<Vec> fmid;
  std::vector<Vec> phi;  // the N collocation residuals
  Vec g;                 // the boundary-condition residual
};

class Collocation {
 public:
  // `rhs` evaluates f (and counts); `bcjac` may be empty (finite differences). `typical` is the
  // state magnitude below which a component counts as small, for finite-difference increments.
  Collocation(rt::Problem& rhs, const BoundaryConditions& bc, const BoundaryJacobian& bcjac,
              std::size_t n, double typical);

  // Evaluates the discrete equations at y. Returns false when a derivative or a boundary
  // residual is not finite (the values are then unusable).
  bool evaluate(const Vec& x, const std::vector<Vec>& y, CollocationValues& v);

  // Forms the Newton matrix of the discrete equations at y (v evaluated at y) and factors it
  // into `sys`. Throws std::runtime_error when a Jacobian is not finite or the matrix singular.
  void factorJacobian(const Vec& x, const std::vector<Vec>& y, const CollocationValues& v,
                      BorderedAbd& sys);

  // The residual r = S' - f(x, S) of the continuous solution on every interval, as the defect
  // it adds to the states across the interval: h times the root mean square over the interval
  // (five-point Lobatto quadrature, exact for the cubic leading term) of max_j |r_j| / w_j, with
  // w_j the largest |S_j| at the quadrature points, at least AbsTol / RelTol. It shrinks like
  // h^4 where f is smooth and like h across a jump of f in x (a switched forcing), so the mesh
  // can always be refined to meet it. The tolerance is met on an interval when its value is
  // <= RelTol. Returns false when a derivative is not finite.
  bool intervalResiduals(const Vec& x, const std::vector<Vec>& y, const CollocationValues& v,
                         double relTol, double absTol, std::vector<double>& rho);

  long jacobianEvals() const { return jacobianEvals_; }

 private:
  void pointJacobian(double x, const Vec& y, const Vec& fy, DenseMatrix& J);
  void boundaryJacobian(const Vec& ya, const Vec& yb, DenseMatrix& dya, DenseMatrix& dyb);

  rt::Problem& rhs_;
  const BoundaryConditions& bc_;
  const BoundaryJacobian& bcjac_;
  std::size_t n_;
  Vec typical_;
  long jacobianEvals_ = 0;
};

// The cubic Hermite interpolant on [x0, x1] of (y0, f0) and (y1, f1), at xq: value and slope.
void hermite(double x0, double x1, const Vec& y0, const Vec& f0, const Vec& y1, const Vec& f1,
             double xq, Vec& S, Vec* dS = nullptr);

}  // namespace rt::bvp
