#pragma once
// Simplified Newton iteration for the implicit stages of the one-step methods: solves
//   Y = psi + c f(t, Y)
// with the iteration matrix I - c J, where the Jacobian J is kept from step to step and
// re-formed only when an iteration fails with an old one (or converged only slowly).
#include "runtime/linalg/dense_matrix.h"
#include "runtime/linalg/lu.h"
#include "runtime/ode/problem.h"
#include "runtime/ode/stepper.h"

namespace rt::ode {

enum class NewtonOutcome { Converged, NotConverged, NonFinite };

class SimplifiedNewton {
 public:
  void start(Problem& problem, const StepControl& control);

  // Forms the Jacobian at (t, y) by finite differences (n + 1 evaluations).
  void formJacobian(double t, const Vec& y);
  // The same with fy = f(t, y) already known (n evaluations).
  void formJacobian(double t, const Vec& y, const Vec& fy);
  const DenseMatrix& jacobian() const { return J_; }
  // True when there is no Jacobian yet, or iterations converged only slowly with an old one.
  bool jacobianDue() const { return !haveJacobian_ || slow_; }
  // True while the Jacobian was formed at the current step's start point.
  bool jacobianFresh() const { return fresh_; }
  // To be called when the step's start point moves on.
  void nextPoint() { fresh_ = false; }

  // Factors I - c J unless it is already factored for this c. False when singular.
  bool prepare(double c);

  // Iterates from the guess in Y; `weight` holds the error weights of the components
  // (max(AbsTol, RelTol |y|)). On NotConverged or NonFinite, Y is unusable.
  NewtonOutcome solve(double t, const Vec& psi, const Vec& weight, Vec& Y);

  // Runs stages() (which prepares and solves, returning a NewtonOutcome) from the point (t, y):
  // first forms a Jacobian there if one is due, and when the stages fail with an old Jacobian,
  // forms a new one and runs them once more.
  template <class Stages>
  NewtonOutcome solveStages(double t, const Vec& y, Stages&& stages) {
    if (jacobianDue()) formJacobian(t, y);
    for (;;) {
      const NewtonOutcome out = stages();
      if (out == NewtonOutcome::Converged || fresh_) return out;
      formJacobian(t, y);
    }
  }

 private:
  // Convergence after iterate k (from 0); notes when it was slow with an old Jacobian.
  NewtonOutcome converged(int k);

  Problem* problem_ = nullptr;
  DenseMatrix J_, W_;
  LU lu_;
  Vec typical_, fy_, f_, delta_;
  double c_ = 0;
  bool factored_ = false;
  bool haveJacobian_ = false;
  bool fresh_ = false;
  bool slow_ = false;
};

}  // namespace rt::ode
