#pragma once
// "ode15s": the numerical differentiation formulas (NDF) of orders 1 to 5, a variable-order
// method for stiff problems, in backward-difference form with a quasi-constant step size.
#include <vector>

#include "runtime/linalg/dense_matrix.h"
#include "runtime/linalg/lu.h"
#include "runtime/ode/stepper.h"

namespace rt::ode {

class Ndf15 final : public Stepper {
 public:
  static constexpr int kMaxOrder = 5;

  Ndf15() = default;
  // For measurements: orders up to maxOrder only; with pinOrder the order rises to maxOrder as
  // soon as the step history allows it and then stays there.
  Ndf15(int maxOrder, bool pinOrder);

  void start(Problem& problem, const StepControl& control, const Vec& y0, const Vec& f0) override;
  StepStatus step() override;
  double t() const override { return t_; }
  const Vec& y() const override { return y_; }
  double tPrev() const override { return tPrev_; }
  void interpolate(double tq, Vec& yq) const override;

  // Order of the last accepted step.
  int lastOrder() const { return kLast_; }

 private:
  enum class Newton { Converged, Failed, NonFinite };
  Newton solve(double tNew, double h, int k);
  bool factorIterationMatrix(double h, int k);

  int maxOrder_ = kMaxOrder;
  bool pinOrder_ = false;

  Problem* problem_ = nullptr;
  StepControl control_;
  std::size_t n_ = 0;
  double t_ = 0, tPrev_ = 0;
  Vec y_;
  // dif_[j] = nabla^j y_n at spacing hDif_, j = 1..k+2.
  std::vector<Vec> dif_;
  double hDif_ = 0;    // signed spacing of dif_
  int k_ = 1;          // order of the next step
  int kLast_ = 1;      // order of the last accepted step
  double hNext_ = 0;   // magnitude of the next step
  int sameSteps_ = 0;  // accepted steps in a row with the current order and spacing

  // Newton iteration: the Jacobian, its age, and the factored iteration matrix.
  DenseMatrix J_;
  bool haveJacobian_ = false;
  bool jacobianCurrent_ = false;  // formed during the current step
  bool wantJacobian_ = true;      // form one at the next iteration's first evaluation
  double hJacobian_ = 0;          // step magnitude at which the Jacobian was formed
  DenseMatrix M_;
  LU lu_;
  bool luValid_ = false;
  double luH_ = 0;
  int luK_ = 0;
  double eta_ = 1.0;  // convergence-rate factor carried from the last iteration

  Vec y0_, psi_, d_, yTrial_, f_, delta_, typical_;
};

}  // namespace rt::ode
