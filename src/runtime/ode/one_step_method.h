#pragma once
// The step-size policy that the three stiff one-step methods ("ode23s", "ode23t", "ode23tb")
// share: all are of order 2 with local error estimates of O(h^3).
#include "runtime/ode/stepper.h"

namespace rt::ode {

class OneStepMethod : public Stepper {
 protected:
  double sizeAfterAcceptance(const Trial& trial, const TrialResult& result,
                             const Rejections& rejections) final;
  double sizeAfterRejection(const Trial& trial, const TrialResult& result,
                            const Rejections& rejections) final;

  // Hold the step size when the controller would grow it only a little, so that a factored
  // iteration matrix stays valid.
  bool holdSmallGrowth_ = false;
};

}  // namespace rt::ode
