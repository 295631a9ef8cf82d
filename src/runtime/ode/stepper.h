#pragma once
// The stepper base: what every initial-value method shares. The driver owns the time span,
// option checks, output calls and Refine points. The base owns the current and the previous
// point, the size and direction of the next trial step, the landing on the next stop (tEnd or a
// breakpoint the driver sets) without crossing it, the restart at a breakpoint, the accounting
// of failed steps and of steps too small for the time, and the rule for trials that are not
// finite.
// A method adds its own formulas, error estimate, step-size (and order) policy and interpolant.
#include <string>

#include "runtime/numeric/problem.h"
#include "runtime/numeric/stats.h"

namespace rt::ode {

using rt::Problem;
using rt::Rhs;
using rt::Stats;
using rt::Vec;

// What the driver hands a stepper at the start of an integration.
struct StepControl {
  double t0 = 0;
  double tEnd = 0;
  double direction = 1;  // +1 or -1: sign of tEnd - t0
  double hMax = 0;       // largest step magnitude (MaxStep, at most |tEnd - t0|)
  double relTol = 0;
  double absTol = 0;
};

enum class StepStatus {
  Ok,
  StepTooSmall,           // the step fell below the smallest step the time allows
  StepTooSmallNonFinite,  // ... while trial steps had non-finite error estimates
};

// One trial step from the current point t.
struct Trial {
  double tNew = 0;    // its end: t + direction * absh, or the stop exactly when `last`
  double absh = 0;    // its magnitude as the step-size policy chose it (cut to the stop)
  double h = 0;       // tNew - t, the step as the time grid represents it
  bool last = false;  // tNew is the stop: tEnd or a breakpoint
};

enum class TrialOutcome {
  Ok,         // the method's new solution and error estimate are there
  Unsolved,   // the implicit equations could not be solved at this step size
  NonFinite,  // a derivative or a value of the step was not finite
};

struct TrialResult {
  TrialOutcome outcome = TrialOutcome::Ok;
  double err = 0;  // scaled local error estimate (Ok only): 1 is exactly at tolerance
  // Ok only: the method found every value of the trial's solution finite in a pass of its own,
  // so the stepper need not look at it again.
  bool solutionFinite = false;
};

// The rejections of the current step so far.
struct Rejections {
  int count = 0;           // all of them
  int errorTest = 0;       // those whose error estimate exceeded the tolerance (or was NaN)
  bool nonFinite = false;  // one of them had a value or an estimate that was not finite
};

class Stepper {
 public:
  virtual ~Stepper() = default;

  // Starts at (t0, y0); f0 = f(t0, y0) is already evaluated.
  void start(Problem& problem, const StepControl& control, const Vec& y0, const Vec& f0);
  // Takes one accepted step toward the stop, never past it, landing on it exactly with the
  // last (a step that would cross it is shortened to end there; one that would leave less than
  // a tenth of itself before it is stretched to it). Counts steps and failed steps in
  // problem.stats.
  StepStatus step();
  // The time the steps stop at: tEnd (the default), or a breakpoint between t() and tEnd.
  void stopAt(double tStop);
  double stop() const { return tStop_; }
  // Continues from (t, y) as from a new initial point, for a known discontinuity at t (t lies
  // between the current point and tEnd, y may differ from the solution there). Makes no output
  // call. Afterwards t() == tPrev() == t and y() == y; f is evaluated afresh at (t, y) (one
  // counted evaluation) and first-same-as-last stages take it; multistep history is discarded
  // (the order falls to 1); the iteration matrix is formed afresh for the next step size (a
  // Jacobian may be kept); the next step size is the one the method chose after its last
  // accepted step (before any step, its starting step). interpolate() needs a step first.
  void restart(double t, const Vec& y);
  // The same with f = f(t, y) already evaluated (no evaluation).
  void restart(double t, const Vec& y, const Vec& f);

  // The current point (the end of the last accepted step).
  double t() const { return t_; }
  const Vec& y() const { return y_; }
  // Start of the last accepted step.
  double tPrev() const { return tPrev_; }
  // The method's continuous solution at tq inside the last accepted step.
  virtual void interpolate(double tq, Vec& yq) const = 0;

  // Trial steps driven without step-size control, to measure a method's order and the quality
  // of its error estimate: one trial step from t() to tNew (toward tEnd), counting nothing...
  TrialResult tryStep(double tNew);
  const Vec& trialY() const { return yNew_; }
  // ... its local error estimate, unscaled, for the methods that form one as a vector ...
  const Vec& trialError() const { return errNew_; }
  // ... and the last trial made the last accepted step (counted as a step).
  void acceptTrial();

 protected:
  // The method's state at the start point (t_, y_), f0 = f there; sets hNext_, normally to
  // startingStep(f0, order).
  virtual void begin(const Vec& f0) = 0;
  // The method's state at a restart point (t_, y_), f = f there (see restart); hNext_ holds the
  // size chosen after the last accepted step.
  virtual void resume(const Vec& f) = 0;
  // Computes the trial step into yNew_ (and errNew_ where the method forms one).
  virtual TrialResult attempt(const Trial& trial) = 0;
  // Takes the trial step over: t_, tPrev_, y_ (the trial's solution) and yPrev_ are updated.
  virtual void commit(const Trial& trial) = 0;
  // Magnitude of the next trial after an accepted or a rejected one (`rejections` of this step,
  // the rejected one included).
  virtual double sizeAfterAcceptance(const Trial& trial, const TrialResult& result,
                                     const Rejections& rejections) = 0;
  virtual double sizeAfterRejection(const Trial& trial, const TrialResult& result,
                                    const Rejections& rejections) = 0;

  // The usual starting-step estimate for a method of the given order (one evaluation of f).
  double startingStep(const Vec& f0, int order);

  Problem* problem_ = nullptr;
  StepControl control_;
  double t_ = 0, tPrev_ = 0;
  Vec y_, yPrev_;
  Vec yNew_;          // the trial step's solution
  Vec errNew_;        // its local error estimate, where the method forms it as a vector
  double hNext_ = 0;  // magnitude of the next trial step

 private:
  Trial trialTo(double tNew, double absh, bool last) const;
  TrialResult run(const Trial& trial);
  Trial lastTrial_;
  double tStop_ = 0;
};

}  // namespace rt::ode
