// "ode23t": the trapezoidal rule, without numerical damping, for moderately stiff problems.
// The implicit equation is solved by simplified Newton with Jacobian reuse, started from the
// continuous solution extrapolated (the predictor below, built on derivatives, would start it
// far off on stiff components and bias the converged result). The derivative carried from
// step to step is the one the rule implies, z = 2 (y_new - y) / h - z_old, not a fresh
// evaluation. The local error h^3 y''' / 12 is estimated from the difference between the
// solution and a predictor that extrapolates the derivative linearly from the last step (on
// the first step, from y'' = J f + df/dt at the start). The continuous solution interpolates
// the step values: the implied derivatives carry the undamped oscillation of stiff components.
#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/numeric/error_norm.h"
#include "runtime/numeric/fd_jacobian.h"
#include "runtime/ode/methods.h"
#include "runtime/ode/newton_iteration.h"
#include "runtime/ode/one_step_method.h"
#include "runtime/ode/step_values_interpolant.h"

namespace rt::ode {

namespace {

const NewtonSettings kNewton = {.maxIterations = 5, .slowIterations = 4};

class Trapezoidal final : public OneStepMethod {
 public:
  void interpolate(double tq, Vec& yq) const override { dense_.evaluate(tq, yq); }

 private:
  void begin(const Vec& f0) override {
    const std::size_t n = f0.size();
    zNew_.resize(n);
    yPred_.resize(n);
    psi_.resize(n);
    weight_.resize(n);
    holdSmallGrowth_ = true;
    newton_.start(*problem_, control_, kNewton);
    startAt(f0);
    hNext_ = startingStep(f0, 2);
  }

  // A restart forms the Jacobian at the new point as well: the first predictor needs y'' there.
  void resume(const Vec& f) override {
    newton_.forgetRate();
    startAt(f);
  }

  void startAt(const Vec& f0) {
    const std::size_t n = f0.size();
    z_ = zStart_ = f0;
    dense_.start(t_, y_, f0);
    hLast_ = 0.0;
    // Second derivative at the start for the first predictor.
    newton_.formJacobian(t_, y_, f0);
    fdTimeDerivative(*problem_, t_, y_, f0, control_.direction, ypp_);
    const DenseMatrix& J = newton_.matrix().jacobian();
    for (std::size_t i = 0; i < n; ++i) {
      double s = ypp_[i];
      for (std::size_t j = 0; j < n; ++j) s += J(i, j) * f0[j];
      ypp_[i] = s;
    }
  }

  TrialResult attempt(const Trial& trial) override {
    const std::size_t n = y_.size();
    const double tNew = trial.tNew;
    const double h = trial.h;
    const double c = 0.5 * h;
    // Predictor: the derivative at tNew extrapolated linearly.
    const double rho = hLast_ != 0.0 ? hLast_ / h : 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double slope = hLast_ != 0.0 ? (z_[i] - zStart_[i]) / hLast_ : ypp_[i];
      yPred_[i] = y_[i] + c * (2.0 * z_[i] + h * slope);
      psi_[i] = y_[i] + c * z_[i];
    }
    errorWeights(y_, control_.relTol, control_.absTol, weight_);
    auto stages = [&]() -> NewtonOutcome {
      // The iteration starts from the continuous solution extrapolated, which, built on step
      // values, is smoother than the predictor on stiff components.
      if (hLast_ != 0.0) dense_.evaluate(tNew, yNew_);
      else yNew_ = yPred_;
      return newton_.solve(tNew, c, psi_, weight_, yNew_);
    };
    const NewtonOutcome out = newton_.solveStages(t_, y_, stages);
    if (out == NewtonOutcome::NonFinite) return {TrialOutcome::NonFinite};
    if (out == NewtonOutcome::NotConverged) return {TrialOutcome::Unsolved};

    // The predictor's error is -(1 + rho) h^3 y''' / 4, the rule's h^3 y''' / 12.
    const double scale = 1.0 / (3.0 * (1.0 + rho));
    for (std::size_t i = 0; i < n; ++i) {
      zNew_[i] = (yNew_[i] - psi_[i]) / c;
      errNew_[i] = scale * (yNew_[i] - yPred_[i]);
    }
    return {TrialOutcome::Ok, errorNorm(errNew_, y_, yNew_, control_.relTol, control_.absTol)};
  }

  void commit(const Trial&) override {
    dense_.advance(t_, y_);
    std::swap(zStart_, z_);
    std::swap(z_, zNew_);
    hLast_ = t_ - tPrev_;
    newton_.matrix().nextPoint();
  }

  SimplifiedNewton newton_;
  Vec z_, zStart_, zNew_, yPred_, psi_, weight_, ypp_;
  StepValuesInterpolant dense_;
  double hLast_ = 0.0;
};

}  // namespace

std::unique_ptr<Stepper> makeTrapezoidal() { return std::make_unique<Trapezoidal>(); }

}  // namespace rt::ode
