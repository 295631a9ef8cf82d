// "ode23s": a modified Rosenbrock (W-) method of order 2 with an embedded third-order error
// estimate, for very stiff problems at loose tolerances. Each step forms a fresh Jacobian (from
// the problem's Jacobian function, or by finite differences) at its start point, and the time
// derivative T of f by a forward difference; the iteration matrix is W = I - h d J with
// d = 1 / (2 + sqrt 2). The second-order solution comes with a continuous extension of the same
// order.
//
// A time derivative that comes out exactly zero (f does not change with t there, as between the
// switches of a piecewise-constant forcing) is kept as zero for the following steps without
// another evaluation, until a step fails: the failed step's point forms it afresh. The solution
// keeps its order with any approximation of T, since the formula is a W-method (T. Steihaug,
// A. Wolfbrandt, An attempt to avoid exact Jacobian and nonlinear equations in the numerical
// solution of stiff differential equations, Math. Comp. 33 (1979) 521-534): T enters only as the
// time column of the Jacobian of the autonomous form.
#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/numeric/error_norm.h"
#include "runtime/numeric/fd_jacobian.h"
#include "runtime/ode/iteration_matrix.h"
#include "runtime/ode/methods.h"
#include "runtime/ode/one_step_method.h"

namespace rt::ode {

namespace {

const double kD = 1.0 / (2.0 + std::sqrt(2.0));
const double kE32 = 6.0 + std::sqrt(2.0);

class Rosenbrock23 final : public OneStepMethod {
 public:
  void interpolate(double tq, Vec& yq) const override {
    // y(t + s h) = y + h [s (1 - s) k1 + s (s - 2d) k2] / (1 - 2d)
    const double h = t_ - tPrev_;
    if (h == 0.0) {
      yq = y_;
      return;
    }
    const double s = (tq - tPrev_) / h;
    const double a = h * s * (1.0 - s) / (1.0 - 2.0 * kD);
    const double b = h * s * (s - 2.0 * kD) / (1.0 - 2.0 * kD);
    yq.resize(yPrev_.size());
    for (std::size_t i = 0; i < yq.size(); ++i) yq[i] = yPrev_[i] + a * k1_[i] + b * k2_[i];
  }

 private:
  void begin(const Vec& f0) override {
    const std::size_t n = f0.size();
    matrix_.start(*problem_, typicalMagnitude(control_.relTol, control_.absTol));
    matrix_.setOrdering(true);
    localErrorAim_ = 1.0 / 1.5;
    k1_.assign(n, 0.0);
    k2_.assign(n, 0.0);
    tk1_ = k1_;
    tk2_ = k2_;
    k3_.resize(n);
    f1_.resize(n);
    f2_.resize(n);
    yStage_.resize(n);
    resume(f0);
    hNext_ = startingStep(f0, 2);
  }

  // The Jacobian belongs to the point: a restart forms it there, as every step does, and the
  // time derivative too.
  void resume(const Vec& f) override {
    f0_ = f;
    haveJacobian_ = false;
    zeroTimeDerivative_ = false;
  }

  void formTimeDerivative() {
    fdTimeDerivative(*problem_, t_, y_, f0_, control_.direction, dfdt_);
    zeroTimeDerivative_ =
        std::all_of(dfdt_.begin(), dfdt_.end(), [](double v) { return v == 0.0; });
    timeDerivativeHere_ = true;
  }

  TrialResult attempt(const Trial& trial) override {
    Problem& p = *problem_;
    const std::size_t n = y_.size();
    if (!haveJacobian_) {
      // The Jacobian and time derivative belong to the point, so they survive rejections.
      matrix_.formJacobian(t_, y_, f0_);
      haveJacobian_ = true;
      if (!zeroTimeDerivative_) formTimeDerivative();
    } else if (zeroTimeDerivative_ && !timeDerivativeHere_) {
      formTimeDerivative();  // a retry after a failed step: the time dependence may have changed
    }
    const double h = trial.h;
    const double hd = h * kD;
    if (!matrix_.factor(hd)) return {TrialOutcome::Unsolved};

    // k1 = W \ (F0 + h d T)
    for (std::size_t i = 0; i < n; ++i) tk1_[i] = f0_[i] + hd * dfdt_[i];
    matrix_.solve(tk1_);
    // F1 = f(t + h/2, y + h/2 k1);  k2 = W \ (F1 - k1) + k1
    for (std::size_t i = 0; i < n; ++i) yStage_[i] = y_[i] + 0.5 * h * tk1_[i];
    p.eval(t_ + 0.5 * h, yStage_, f1_);
    for (std::size_t i = 0; i < n; ++i) tk2_[i] = f1_[i] - tk1_[i];
    matrix_.solve(tk2_);
    for (std::size_t i = 0; i < n; ++i) {
      tk2_[i] += tk1_[i];
      yNew_[i] = y_[i] + h * tk2_[i];
    }
    // F2 = f(t + h, ynew);  k3 = W \ (F2 - e32 (k2 - F1) - 2 (k1 - F0) + h d T)
    p.eval(trial.tNew, yNew_, f2_);
    for (std::size_t i = 0; i < n; ++i)
      k3_[i] = f2_[i] - kE32 * (tk2_[i] - f1_[i]) - 2.0 * (tk1_[i] - f0_[i]) + hd * dfdt_[i];
    matrix_.solve(k3_);
    // The third-order solution is ynew + h (k1 - 2 k2 + k3) / 6.
    for (std::size_t i = 0; i < n; ++i) errNew_[i] = -h / 6.0 * (tk1_[i] - 2.0 * tk2_[i] + k3_[i]);
    return {TrialOutcome::Ok,
            aimed(errorNorm(errNew_, y_, yNew_, control_.relTol, control_.absTol))};
  }

  void commit(const Trial&) override {
    std::swap(k1_, tk1_);
    std::swap(k2_, tk2_);
    std::swap(f0_, f2_);  // FSAL: f at the new point
    haveJacobian_ = false;
    timeDerivativeHere_ = false;
  }

  IterationMatrix matrix_;
  Vec f0_, f1_, f2_, k1_, k2_, k3_, tk1_, tk2_, yStage_, dfdt_;
  bool haveJacobian_ = false;
  bool zeroTimeDerivative_ = false;  // the last time derivative formed was exactly zero
  bool timeDerivativeHere_ = false;  // ... and it was formed at the current point
};

}  // namespace

std::unique_ptr<Stepper> makeRosenbrock23() { return std::make_unique<Rosenbrock23>(); }

}  // namespace rt::ode
