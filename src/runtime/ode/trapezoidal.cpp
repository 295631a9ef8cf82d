// "ode23t": the trapezoidal rule, without numerical damping, for moderately stiff problems.
// The implicit equation is solved by simplified Newton with Jacobian reuse, started from the
// continuous solution extrapolated. The derivative carried from step to step is the one the
// rule implies, z = 2 (y_new - y) / h - z_old, not a fresh evaluation.
//
// The rule does not damp stiff components (its amplification tends to -1), so an error left in
// one, by a step-size change or by the iteration, rings: it alternates in sign from step to
// step and never decays, and the derivatives carry it multiplied by the component's
// eigenvalue. Two measures keep that ringing out of the solution and out of the error
// estimate:
// - Each new step value, and the three before it that the continuous solution keeps, lose the
//   alternating part of their stiff components: the part that the smoothing of B. Lindberg (On
//   smoothing and extrapolation for the trapezoidal rule, BIT 11 (1971) 29-52) removes. It is
//   measured as the new value's distance d from the quadratic through the last three step
//   values, divided by the distance an exactly alternating sequence would have; its stiff part
//   is separated as d - (I - h/2 J)^-1 d, since (I - h/2 J)^-1 passes the non-stiff components
//   of d and damps the stiff ones (L. F. Shampine, Implementation of implicit formulas for the
//   solution of ODEs, SIAM J. Sci. Stat. Comput. 1 (1980) 103-118). The implied derivative
//   follows the new value, by J times the change. On smooth components the change is of the
//   order of the local error, so the order stays 2.
// - The local error -h^3 y''' / 12 is estimated from step values alone: y''' / 6 is the
//   distance of the new value from that quadratic divided by the product of the distances of
//   the new time from the three nodes. A ringing stiff component enters this about as large as
//   it is, where in an estimate built on derivatives it entered times h lambda: such an
//   estimate held the step at a size where the ringing was below the tolerance, far below what
//   the local error allowed. Until there are three step values (after the start or a restart)
//   the estimate is the difference between the solution and a predictor that extrapolates the
//   derivative linearly from the last step (on the first step, from y'' = J f + df/dt).
// The continuous solution interpolates the step values.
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

// Errors the iteration leaves in stiff components are never damped by the rule, so a Jacobian
// from a fast transient that is over is formed again once the step has grown tenfold past it,
// as in the backward differentiation code.
const NewtonSettings kNewton = {
    .maxIterations = 5, .slowIterations = 4, .jacobianStepGrowth = 10.0};

class Trapezoidal final : public OneStepMethod {
 public:
  void interpolate(double tq, Vec& yq) const override { dense_.evaluate(tq, yq); }

 private:
  void begin(const Vec& f0) override {
    const std::size_t n = f0.size();
    zNew_.resize(n);
    yPred_.resize(n);
    ring_.resize(n);
    nonStiff_.resize(n);
    psi_.resize(n);
    weight_.resize(n);
    holdSmallGrowth_ = true;
    localErrorAim_ = 1.0 / 6.0;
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
      yGuess_ = yNew_;
      return newton_.solve(tNew, c, psi_, weight_, yNew_);
    };
    const NewtonOutcome out = newton_.solveStages(t_, y_, c, stages);
    if (out == NewtonOutcome::NonFinite) return {TrialOutcome::NonFinite};
    if (out == NewtonOutcome::NotConverged) return {TrialOutcome::Unsolved};

    for (std::size_t i = 0; i < n; ++i) zNew_[i] = (yNew_[i] - psi_[i]) / c;
    ringing_ = hLast_ != 0.0 && dense_.throughThreeValues();  // ring_ is then taken out
    if (ringing_) {
      removeRinging(dense_.alternationGain(tNew));
      // h^3 y''' / 12 with y''' = 6 (y_new - Q(t_new)) / w
      const double k = h * h * h / (2.0 * dense_.nodeProduct(tNew));
      for (std::size_t i = 0; i < n; ++i) errNew_[i] = k * (yNew_[i] - yGuess_[i]);
    } else {
      // The predictor's error is -(1 + rho) h^3 y''' / 4, the rule's h^3 y''' / 12.
      const double scale = 1.0 / (3.0 * (1.0 + rho));
      for (std::size_t i = 0; i < n; ++i) errNew_[i] = scale * (yNew_[i] - yPred_[i]);
    }
    return {TrialOutcome::Ok,
            aimed(errorNorm(errNew_, y_, yNew_, control_.relTol, control_.absTol))};
  }

  // Takes the alternating part out of the stiff components of the new value (yNew_, zNew_;
  // yGuess_ holds the quadratic through the last three step values at the new time, the
  // iteration matrix is factored for this step) and keeps it in ring_, for the step values
  // before it once the step is accepted.
  void removeRinging(double gain) {
    const std::size_t n = yNew_.size();
    for (std::size_t i = 0; i < n; ++i) ring_[i] = yNew_[i] - yGuess_[i];
    nonStiff_ = ring_;
    newton_.matrix().solve(nonStiff_);
    const DenseMatrix& J = newton_.matrix().jacobian();
    for (std::size_t i = 0; i < n; ++i) ring_[i] = (ring_[i] - nonStiff_[i]) / gain;
    for (std::size_t i = 0; i < n; ++i) {
      double s = 0.0;
      for (std::size_t j = 0; j < n; ++j) s += J(i, j) * ring_[j];
      yNew_[i] -= ring_[i];
      zNew_[i] -= s;
    }
  }

  void commit(const Trial&) override {
    if (ringing_) dense_.removeAlternation(ring_);
    dense_.advance(t_, y_);
    std::swap(zStart_, z_);
    std::swap(z_, zNew_);
    hLast_ = t_ - tPrev_;
    newton_.matrix().nextPoint();
  }

  SimplifiedNewton newton_;
  Vec z_, zStart_, zNew_, yPred_, psi_, weight_, ypp_;
  Vec yGuess_, ring_, nonStiff_;
  StepValuesInterpolant dense_;
  double hLast_ = 0.0;
  bool ringing_ = false;
};

}  // namespace

std::unique_ptr<Stepper> makeTrapezoidal() { return std::make_unique<Trapezoidal>(); }

}  // namespace rt::ode
