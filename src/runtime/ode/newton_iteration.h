#pragma once
// The simplified Newton iteration of the implicit methods: solves
//   d = psi + c f(t, base + d)          (Y = base + d; without a base, Y = d)
// with the iteration matrix I - c J held by an IterationMatrix. A method writes its implicit
// equations in this form and chooses the iteration's settings and when J is formed anew.
#include <cmath>

#include "runtime/ode/iteration_matrix.h"
#include "runtime/ode/stepper.h"

namespace rt::ode {

enum class NewtonOutcome { Converged, NotConverged, NonFinite };

struct NewtonSettings {
  int maxIterations = 5;
  // Converged when the predicted remaining error, in units of the weights, is below this.
  double tolerance = 0.03;
  // A correction this small (in units of the weights) is at the level of rounding: converged.
  double negligible = 1e-10;
  // A rate of contraction at or above this counts as divergence.
  double divergentRate = 0.9;
  // Start from the rate of the last converged solve, so that the first iterate can already
  // pass; otherwise the rate has to be measured, which needs a second iterate.
  bool carryRate = false;
  // Stop as soon as the remaining iterations cannot reach the tolerance at the present rate.
  bool giveUpEarly = false;
  // A solve that needs this many iterations with an old Jacobian makes a new one due
  // (0: never).
  int slowIterations = 0;
  // A Jacobian first used at a c this many times shorter than the present one is due again
  // (0: never). One formed in a fast transient that is over can damp the corrections so much
  // that the iteration seems to converge while the solution drifts off the slow solution.
  double jacobianStepGrowth = 0;
};

class SimplifiedNewton {
 public:
  void start(Problem& problem, const StepControl& control, const NewtonSettings& settings);

  IterationMatrix& matrix() { return matrix_; }
  const IterationMatrix& matrix() const { return matrix_; }
  // True when there is no Jacobian yet, or a solve converged only slowly with an old one, or
  // (with jacobianStepGrowth) the Jacobian was first used at a c much shorter than this one.
  bool jacobianDue(double c) const {
    return !matrix_.haveJacobian() || slow_ ||
           (settings_.jacobianStepGrowth > 0 && cJacobian_ > 0 &&
            std::abs(c) > settings_.jacobianStepGrowth * cJacobian_);
  }
  // Forgets the rate carried between solves (a new start).
  void forgetRate() { rate_ = 1.0; }

  // Iterates on d from its value on entry with the factors of I - c J, formed first unless
  // they are there for this c. `weight` holds the error weights of the components. On
  // NotConverged or NonFinite, d is unusable.
  NewtonOutcome solve(double t, double c, const Vec& psi, const Vec& weight, Vec& d,
                      const Vec* base = nullptr);

  // Runs stages() (which solves with iteration matrices I - c J, returning a NewtonOutcome)
  // from the point (t, y): first forms a Jacobian there if one is due, and when the stages fail
  // with an old Jacobian, forms a new one and runs them once more.
  template <class Stages>
  NewtonOutcome solveStages(double t, const Vec& y, double c, Stages&& stages) {
    if (jacobianDue(c)) formJacobian(t, y);
    for (;;) {
      const NewtonOutcome out = stages();
      if (out == NewtonOutcome::Converged || matrix_.fresh()) return out;
      formJacobian(t, y);
    }
  }
  void formJacobian(double t, const Vec& y) {
    matrix_.formJacobian(t, y);
    slow_ = false;
    cJacobian_ = 0.0;
  }
  void formJacobian(double t, const Vec& y, const Vec& fy) {
    matrix_.formJacobian(t, y, fy);
    slow_ = false;
    cJacobian_ = 0.0;
  }

 private:
  NewtonOutcome converged(int iterations, double rate);

  Problem* problem_ = nullptr;
  NewtonSettings settings_;
  IterationMatrix matrix_;
  Vec Y_, f_, delta_;
  double rate_ = 1.0;       // eta of the last converged solve
  double cJacobian_ = 0.0;  // |c| of the first solve with the present Jacobian (0: none yet)
  bool slow_ = false;
};

}  // namespace rt::ode
