#pragma once
// The iteration matrix I - c J of the implicit methods and its LU factors, with the Jacobian J
// it is built on. J comes from the problem (its Jacobian function, or finite differences) and
// is kept until a method asks for a new one; I - c J is factored again only for a new J or a
// new c (a method may let factors of a nearby c stand in, see setReuseBound).
#include <cmath>
#include <cstdint>
#include <vector>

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

  // Factors I - c J unless it is factored for this c and this J already, or for a c' with
  // |c / c' - 1| <= the reuse bound (each factorisation is counted). False when the matrix is
  // singular.
  bool factor(double c);
  // Lets the factors of I - c' J stand in for those of I - c J while |c / c' - 1| <= bound
  // (0, the default: only for c' = c). The matrix is then refactored only when the step size
  // has moved by more than the bound since the last factorisation, the policy of the variable
  // step backward differentiation codes, with a bound of 30% (G. D. Byrne, A. C. Hindmarsh,
  // ACM Trans. Math. Softw. 1 (1975) 71-96; A. C. Hindmarsh et al., ACM Trans. Math. Softw. 31
  // (2005) 363-396, Sec. 2.1).
  void setReuseBound(double bound) { reuseBound_ = bound; }
  // Lets the factors eliminate in a fill-reducing order of the pattern of I - c J (see
  // LU::setOrdering): fewer operations per solve, other rounding than the natural order.
  void setOrdering(bool on) { lu_.setOrdering(on); }
  // Forgets the factors, so that the next factor() forms I - c J anew (J is kept).
  void refresh() { factored_ = false; }
  // The c of the factors, and the c that the last factor() asked for.
  double c() const { return c_; }
  double cWanted() const { return cWanted_; }
  // True when factor(c) would keep the factors of another c.
  bool wouldStandIn(double c) const {
    return factored_ && c != c_ && std::abs(c / c_ - 1.0) <= reuseBound_;
  }
  // True when factor(c) would keep the factors there (of c itself or of a c that stands in).
  bool factoredFor(double c) const { return factored_ && (c == c_ || wouldStandIn(c)); }
  // Solves (I - c' J) x = b in place with the factors there (c' = c(), which may differ from
  // cWanted() within the reuse bound: a simplified Newton iteration then still contracts, at a
  // rate of about |1 - cWanted / c'| in the stiff components).
  void solve(Vec& b) const { lu_.solve(b); }

 private:
  void newJacobian();
  void scanJacobian();

  Problem* problem_ = nullptr;
  Vec typical_;
  DenseMatrix J_, W_;
  std::vector<std::uint64_t> pattern_;  // the nonzeros of each row of W_
  // What factor() keeps of J for the factorisations after its first (see there).
  long usesOfJacobian_ = 0;
  bool jacScanned_ = false, wClean_ = false;
  std::vector<std::uint32_t> jacNonzeros_;
  std::vector<std::uint64_t> jacPattern_;
  double jacSmallest_ = 0;
  LU lu_;
  double c_ = 0;
  double cWanted_ = 0;
  double reuseBound_ = 0;
  bool factored_ = false;
  bool haveJacobian_ = false;
  bool fresh_ = false;
};

}  // namespace rt::ode
