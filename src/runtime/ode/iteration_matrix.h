#pragma once
// The iteration matrix I - c J of the implicit methods and its LU factors, with the Jacobian J
// it is built on. J comes from the problem (its Jacobian function, or finite differences) and
// is kept until a method asks for a new one; I - c J is factored again only for a new c or a
// new J.
#include "runtime/linalg/dense_matrix.h"
#include "runtime/linalg/lu.h"
#include "runtime/numeric/problem.h"

namespace rt::ode {

class IterationMatrix {
 public:
  // For `problem`; `typical` is the state magnitude below which finite differences treat a
  // state as small (AbsTol / RelTol).
  void start(Problem& problem, double typical);

  // Forms J at (t, y), with fy = f(t, y) known or, in the first form, not yet known.
  void formJacobian(double t, const Vec& y);
  void formJacobian(double t, const Vec& y, const Vec& fy);
  bool haveJacobian() const { return haveJacobian_; }
  const DenseMatrix& jacobian() const { return J_; }
  // True while J was formed at the current point (since the last nextPoint()).
  bool fresh() const { return fresh_; }
  // The point moved on: J is now an old one.
  void nextPoint() { fresh_ = false; }

  // Factors I - c J unless it is factored for this c and this J already (each factorisation is
  // counted). False when the matrix is singular.
  bool factor(double c);
  // Forgets the factors, so that the next factor() forms I - c J anew (J is kept).
  void refresh() { factored_ = false; }
  double c() const { return c_; }
  // Solves (I - c J) x = b in place.
  void solve(Vec& b) const { lu_.solve(b); }

 private:
  Problem* problem_ = nullptr;
  Vec typical_;
  DenseMatrix J_, W_;
  LU lu_;
  double c_ = 0;
  bool factored_ = false;
  bool haveJacobian_ = false;
  bool fresh_ = false;
};

}  // namespace rt::ode
