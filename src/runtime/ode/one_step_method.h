#pragma once
// The step-size policy that the three stiff one-step methods ("ode23s", "ode23t", "ode23tb")
// share: all are of order 2 with local error estimates of O(h^3).
#include "runtime/ode/stepper.h"

namespace rt::ode {

// The factor on the step size after an accepted step with the scaled error err (after a
// rejection of the same step: `afterRejection`; `holdSmallGrowth` as below).
double growthAfterAcceptance(double err, bool afterRejection, bool holdSmallGrowth);

class OneStepMethod : public Stepper {
 protected:
  double sizeAfterAcceptance(const Trial& trial, const TrialResult& result,
                             const Rejections& rejections) final;
  double sizeAfterRejection(const Trial& trial, const TrialResult& result,
                            const Rejections& rejections) final;

  // Hold the step size when the controller would grow it only a little, so that a factored
  // iteration matrix stays valid.
  bool holdSmallGrowth_ = false;

  // The scaled local error a method reports: its estimate's weighted norm divided by the
  // fraction of the tolerance it aims at. These second-order methods advance with the solution
  // whose error they estimate (no local extrapolation), so their global error grows like
  // tol^(2/3) and sums the local errors of every step across a transient. Each method's aim
  // (our own figures) is the one that keeps its global error on both example jobs within 50
  // times the tolerance at RelTol 1e-6, measured against their reference solutions; the
  // estimates themselves match the true local errors there (sums over the first transient
  // within 4%).
  double aimed(double errNorm) const { return errNorm / localErrorAim_; }
  double localErrorAim_ = 1.0;
};

}  // namespace rt::ode
