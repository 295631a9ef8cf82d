#pragma once
// Continuous solution of an implicit one-step method built from its step values alone: the
// quadratic through the solution at the start of the previous step, at the start and at the end
// of the current one; on the first step, where there is no previous point, the quadratic through
// the start and end values with the derivative at the start.
//
// Stage values of the trapezoidal kind and derivatives implied by the corrector carry errors that
// stiff components do not damp, while the step values of a stiffly accurate method do not; so
// on stiff problems this keeps the accuracy of the steps between them.
#include <cstddef>

#include "runtime/ode/stepper.h"

namespace rt::ode {

class StepValuesInterpolant {
 public:
  // At the start point: (t, y) and its derivative f.
  void start(double t, const Vec& y, const Vec& f) {
    haveEarlier_ = false;
    t0_ = t1_ = t;
    y0_ = y1_ = y;
    f0_ = f;
  }
  // A step to (t, y) was accepted.
  void advance(double t, const Vec& y) {
    if (t1_ != t0_ || haveEarlier_) {
      tEarlier_ = t0_;
      yEarlier_.swap(y0_);
      haveEarlier_ = true;
    }
    t0_ = t1_;
    y0_.swap(y1_);
    t1_ = t;
    y1_ = y;
  }
  // The quadratic at tq (also outside the step, for predictors).
  void evaluate(double tq, Vec& yq) const {
    const std::size_t n = y1_.size();
    yq.resize(n);
    const double h = t1_ - t0_;
    if (h == 0.0) {
      yq = y1_;
      return;
    }
    const double s = (tq - t0_) / h;
    if (!haveEarlier_) {
      // y0 + s h f0 + s^2 (y1 - y0 - h f0)
      for (std::size_t i = 0; i < n; ++i)
        yq[i] = y0_[i] + s * h * f0_[i] + s * s * (y1_[i] - y0_[i] - h * f0_[i]);
      return;
    }
    // Lagrange form on the nodes r = (tEarlier - t0) / h < 0, 0 and 1.
    const double r = (tEarlier_ - t0_) / h;
    const double le = s * (s - 1.0) / (r * (r - 1.0));
    const double l0 = (s - r) * (s - 1.0) / r;
    const double l1 = s * (s - r) / (1.0 - r);
    for (std::size_t i = 0; i < n; ++i) yq[i] = le * yEarlier_[i] + l0 * y0_[i] + l1 * y1_[i];
  }

 private:
  bool haveEarlier_ = false;
  double tEarlier_ = 0, t0_ = 0, t1_ = 0;
  Vec yEarlier_, y0_, y1_, f0_;
};

}  // namespace rt::ode
