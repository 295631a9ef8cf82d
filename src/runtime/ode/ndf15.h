#pragma once
// "ode15s": the numerical differentiation formulas (NDF) of orders 1 to 5, a variable-order
// method for stiff problems, in backward-difference form with a quasi-constant step size.
#include <vector>

#include "runtime/ode/backward_differences.h"
#include "runtime/ode/newton_iteration.h"
#include "runtime/ode/step_size.h"
#include "runtime/ode/stepper.h"

namespace rt::ode {

// The choice of order and step size after an accepted step of order k, from the error
// estimates of orders k, k - 1 (when `lower`) and k + 1 (when `higher`); see ndf15.cpp.
struct OrderStepSafety {
  OrderStepSafety(double same, double lower, double higher)
      : same(same),
        lower(lower),
        higher(higher),
        logSame(tightLog2Bounds(same)),
        logLower(tightLog2Bounds(lower)),
        logHigher(tightLog2Bounds(higher)) {}
  double same, lower, higher;  // positive finite
  Log2Bounds logSame, logLower, logHigher;
};
struct OrderStepInputs {
  int k = 1;
  double err = 0, errKm1 = 0, errKp1 = 0;
  bool lower = false, higher = false, pin = false;
  double cap = 1;  // the largest growth that can be taken, in [1, 5]
};
struct OrderStep {
  int order;
  bool resize;   // false: the step keeps its size
  double ratio;  // the new step over the last one, when resize
};
OrderStep chooseOrderStep(const OrderStepInputs& in, const OrderStepSafety& safety);

class Ndf15 final : public Stepper {
 public:
  static constexpr int kMaxOrder = 5;

  Ndf15() = default;
  // For measurements: orders up to maxOrder only; with pinOrder the order rises to maxOrder as
  // soon as the step history allows it and then stays there.
  Ndf15(int maxOrder, bool pinOrder);

  void interpolate(double tq, Vec& yq) const override;

  // Order of the last accepted step.
  int lastOrder() const { return kLast_; }

 private:
  void begin(const Vec& f0) override;
  void resume(const Vec& f) override;
  TrialResult attempt(const Trial& trial) override;
  void commit(const Trial& trial) override;
  double sizeAfterAcceptance(const Trial& trial, const TrialResult& result,
                             const Rejections& rejections) override;
  double sizeAfterRejection(const Trial& trial, const TrialResult& result,
                            const Rejections& rejections) override;
  NewtonOutcome solve(double tNew, double h, int k);

  int maxOrder_ = kMaxOrder;
  bool pinOrder_ = false;

  std::size_t n_ = 0;
  // dif_[j] = nabla^j y_n at spacing hDif_, j = 1..k+2.
  DifferenceTable dif_;
  double hDif_ = 0;    // signed spacing of dif_
  int k_ = 1;          // order of the next step
  int kLast_ = 1;      // order of the last accepted step
  int sameSteps_ = 0;  // accepted steps in a row with the current order and spacing

  // The Newton iteration and when it forms a Jacobian. With the problem's own (exact) Jacobian
  // the iteration stops earlier and the steps aim lower (see newtonSettings).
  SimplifiedNewton newton_;
  bool exactJacobian_ = false;
  bool wantJacobian_ = true;  // form one at the next iteration's first evaluation
  double hJacobian_ = 0;      // step magnitude at which the Jacobian was formed
  NewtonOutcome lastNewton_ = NewtonOutcome::Converged;

  Vec y0_, psi_, d_, weight_, work_;
  // The scaled norms of nabla^k and nabla^{k+2} at the last accepted point, with its weights.
  double normK_ = 0, normK2_ = 0;
};

}  // namespace rt::ode
