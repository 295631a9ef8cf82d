#pragma once
// Continuous solution of an implicit one-step method built from its step values alone: the
// quadratic through the solution at the start of the previous step, at the start and at the end
// of the current one; on the first step, where there is no previous point, the quadratic through
// the start and end values with the derivative at the start.
//
// Stage values of the trapezoidal kind and derivatives implied by the corrector carry errors that
// stiff components do not damp, while the step values of a stiffly accurate method do not; so
// on stiff problems this keeps the accuracy of the steps between them. A method may take an
// alternating sequence out of the step values it keeps (see removeAlternation).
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
    const Weights l = weights(tq);
    for (std::size_t i = 0; i < n; ++i)
      yq[i] = l.earlier * yEarlier_[i] + l.start * y0_[i] + l.end * y1_[i];
  }

  // Takes an alternating sequence out of the three step values, the one that is delta at the
  // next step value: -delta at the last, +delta at the one before, -delta at the earliest.
  void removeAlternation(const Vec& delta) {
    for (std::size_t i = 0; i < delta.size(); ++i) {
      y1_[i] += delta[i];
      y0_[i] -= delta[i];
      yEarlier_[i] += delta[i];
    }
  }

  // True when the quadratic runs through three step values (not on the first step).
  bool throughThreeValues() const { return haveEarlier_ && t1_ != t0_; }
  // With three step values, for the quadratic's value at tq: the node product
  // w = (tq - tEarlier)(tq - t0)(tq - t1), so that y(tq) - Q(tq) = y''' w / 6 + ... for a smooth
  // y; and the gain g = 1 + l_earlier - l_start + l_end, so that a sequence alternating in sign
  // at the nodes and at tq (+1, -1, +1, -1) lies g off the quadratic at tq.
  double nodeProduct(double tq) const { return (tq - tEarlier_) * (tq - t0_) * (tq - t1_); }
  double alternationGain(double tq) const {
    const Weights l = weights(tq);
    return 1.0 + l.earlier - l.start + l.end;
  }

 private:
  // Lagrange weights of the quadratic at tq on the three step values (nodes
  // r = (tEarlier - t0) / h < 0, 0 and 1 in units of the last step).
  struct Weights {
    double earlier, start, end;
  };
  Weights weights(double tq) const {
    const double h = t1_ - t0_;
    const double s = (tq - t0_) / h;
    const double r = (tEarlier_ - t0_) / h;
    return {s * (s - 1.0) / (r * (r - 1.0)), (s - r) * (s - 1.0) / r, s * (s - r) / (1.0 - r)};
  }

  bool haveEarlier_ = false;
  double tEarlier_ = 0, t0_ = 0, t1_ = 0;
  Vec yEarlier_, y0_, y1_, f0_;
};

}  // namespace rt::ode
