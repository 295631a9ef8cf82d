// "ode23tb": the TR-BDF2 scheme. A trapezoidal stage to t + gamma h, then a second-order
// backward differentiation stage to t + h, with gamma = 2 - sqrt 2 so that both stages share
// the iteration matrix I - d h J, d = gamma / 2. The stages are solved by simplified Newton
// with Jacobian reuse. The embedded third-order formula gives the local error estimate; it is
// used as it stands, not smoothed by (I - d h J)^-1, because on stiff problems the smoothed
// estimate lets steps grow far beyond what the continuous solution can follow. The
// continuous solution interpolates the step values (the inner stage, of trapezoidal kind, does
// not damp stiff components and is left out).
#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/numeric/error_norm.h"
#include "runtime/ode/methods.h"
#include "runtime/ode/newton_iteration.h"
#include "runtime/ode/one_step_method.h"
#include "runtime/ode/step_values_interpolant.h"

namespace rt::ode {

namespace {

const double kGamma = 2.0 - std::sqrt(2.0);
const double kD = kGamma / 2.0;
const double kW = (1.0 - kD) / 2.0;  // weight of the first two derivatives in the BDF stage
// Difference between the second-order weights (kW, kW, kD) and the embedded third-order ones
// ((1 - kW) / 3, (3 kW + 1) / 3, kD / 3).
const double kE1 = (4.0 * kW - 1.0) / 3.0;
const double kE2 = -1.0 / 3.0;
const double kE3 = 2.0 * kD / 3.0;

const NewtonSettings kNewton = {.maxIterations = 5, .slowIterations = 4};

class TrBdf2 final : public OneStepMethod {
 public:
  void interpolate(double tq, Vec& yq) const override { dense_.evaluate(tq, yq); }

 private:
  void begin(const Vec& f0) override {
    const std::size_t n = f0.size();
    z2_.resize(n);
    z3_.resize(n);
    psi_.resize(n);
    weight_.resize(n);
    Y2_.resize(n);
    holdSmallGrowth_ = true;
    localErrorAim_ = 1.0 / 4.5;
    newton_.start(*problem_, control_, kNewton);
    startAt(f0);
    hNext_ = startingStep(f0, 2);
  }

  // A restart keeps the Jacobian, but not as a fresh one, and factors I - d h J anew.
  void resume(const Vec& f) override {
    newton_.matrix().nextPoint();
    newton_.matrix().refresh();
    newton_.forgetRate();
    startAt(f);
  }

  void startAt(const Vec& f0) {
    z_ = f0;
    dense_.start(t_, y_, f0);
    haveStep_ = false;
  }

  TrialResult attempt(const Trial& trial) override {
    const std::size_t n = y_.size();
    const double tNew = trial.tNew;
    const double h = trial.h;
    const double c = kD * h;
    const double tInner = t_ + kGamma * h;
    errorWeights(y_, control_.relTol, control_.absTol, weight_);

    auto stages = [&]() -> NewtonOutcome {
      // Trapezoidal stage: Y2 = y + d h (z + f(Y2)).
      for (std::size_t i = 0; i < n; ++i) psi_[i] = y_[i] + c * z_[i];
      if (haveStep_) {
        interpolate(tInner, Y2_);  // extrapolates the last step's continuous solution
      } else {
        for (std::size_t i = 0; i < n; ++i) Y2_[i] = y_[i] + kGamma * h * z_[i];
      }
      NewtonOutcome out = newton_.solve(tInner, c, psi_, weight_, Y2_);
      if (out != NewtonOutcome::Converged) return out;
      for (std::size_t i = 0; i < n; ++i) z2_[i] = (Y2_[i] - psi_[i]) / c;
      // BDF2 stage: Y3 = y + w h (z + z2) + d h f(Y3), started from the quadratic through
      // y (slope z) and Y2.
      for (std::size_t i = 0; i < n; ++i) {
        psi_[i] = y_[i] + kW * h * (z_[i] + z2_[i]);
        yNew_[i] = y_[i] + h * z_[i] + (Y2_[i] - y_[i] - kGamma * h * z_[i]) / (kGamma * kGamma);
      }
      out = newton_.solve(tNew, c, psi_, weight_, yNew_);
      if (out != NewtonOutcome::Converged) return out;
      for (std::size_t i = 0; i < n; ++i) z3_[i] = (yNew_[i] - psi_[i]) / c;
      return NewtonOutcome::Converged;
    };
    const NewtonOutcome out = newton_.solveStages(t_, y_, c, stages);
    if (out == NewtonOutcome::NonFinite) return {TrialOutcome::NonFinite};
    if (out == NewtonOutcome::NotConverged) return {TrialOutcome::Unsolved};

    for (std::size_t i = 0; i < n; ++i)
      errNew_[i] = h * (kE1 * z_[i] + kE2 * z2_[i] + kE3 * z3_[i]);
    return {TrialOutcome::Ok,
            aimed(errorNorm(errNew_, y_, yNew_, control_.relTol, control_.absTol))};
  }

  void commit(const Trial&) override {
    dense_.advance(t_, y_);
    std::swap(z_, z3_);
    haveStep_ = true;
    newton_.matrix().nextPoint();
  }

  SimplifiedNewton newton_;
  Vec z_, z2_, z3_, psi_, weight_, Y2_;
  StepValuesInterpolant dense_;
  bool haveStep_ = false;
};

}  // namespace

std::unique_ptr<Stepper> makeTrBdf2() { return std::make_unique<TrBdf2>(); }

}  // namespace rt::ode
