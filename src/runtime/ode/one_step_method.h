#pragma once
// Common frame of the stiff one-step methods ("ode23s", "ode23t", "ode23tb"): the step-size
// control around single trial steps, which a method computes on its own.
//
// Trial steps can also be driven directly, without step-size control, to measure a method's
// order and the quality of its error estimate.
#include <memory>

#include "runtime/ode/stepper.h"

namespace rt::ode {

enum class TrialOutcome {
  Ok,         // trialY() and trialError() hold the step
  Unsolved,   // the stage equations could not be solved at this step size
  NonFinite,  // a derivative or stage value was not finite
};

class OneStepMethod : public Stepper {
 public:
  void start(Problem& problem, const StepControl& control, const Vec& y0, const Vec& f0) final;
  StepStatus step() final;
  double t() const final { return t_; }
  const Vec& y() const final { return y_; }
  double tPrev() const final { return tPrev_; }

  // One trial step from t() to tNew (which lies toward tEnd). Counts no step in the statistics.
  TrialOutcome tryStep(double tNew);
  const Vec& trialY() const { return yTrial_; }
  // Estimated local error of trialY(), unscaled.
  const Vec& trialError() const { return errTrial_; }
  // Makes the last successful trial step the last accepted step (counted as a step).
  void acceptTrial();

 protected:
  // Method state at the start point; f0 = f(t0, y0).
  virtual void begin(const Vec& f0) = 0;
  // Computes the trial step from (t_, y_) to tNew into yTrial_ and errTrial_.
  virtual TrialOutcome attempt(double tNew) = 0;
  // Takes over the trial step as the new current point; t_, y_, tPrev_ are already updated and
  // the previous point is still in yOld.
  virtual void commit(const Vec& yOld) = 0;

  Problem* problem_ = nullptr;
  StepControl control_;
  double t_ = 0;
  double tPrev_ = 0;
  double tTrial_ = 0;
  Vec y_;
  Vec yTrial_;
  Vec errTrial_;
  // Hold the step size when the controller would grow it only a little, so that a factored
  // iteration matrix stays valid.
  bool holdSmallGrowth_ = false;

 private:
  double h_ = 0;  // magnitude of the next step to try
  Vec yOld_;
};

// The three methods, with direct access to their trial steps.
std::unique_ptr<OneStepMethod> newRosenbrock23();
std::unique_ptr<OneStepMethod> newTrapezoidal();
std::unique_ptr<OneStepMethod> newTrBdf2();

}  // namespace rt::ode
