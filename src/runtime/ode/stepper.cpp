#include "runtime/ode/stepper.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "runtime/numeric/finite.h"
#include "runtime/ode/step_size.h"

namespace rt::ode {

void Stepper::start(Problem& problem, const StepControl& control, const Vec& y0, const Vec& f0) {
  problem_ = &problem;
  control_ = control;
  t_ = tPrev_ = control.t0;
  y_ = y0;
  yPrev_ = y0;
  yNew_.assign(y0.size(), 0.0);
  errNew_.assign(y0.size(), 0.0);
  lastTrial_ = Trial{};
  tStop_ = control.tEnd;
  begin(f0);
}

void Stepper::restart(double t, const Vec& y) {
  if (!problem_) throw std::logic_error("restart before start");
  Vec f;
  problem_->eval(t, y, f);
  restart(t, y, f);
}

void Stepper::restart(double t, const Vec& y, const Vec& f) {
  if (!problem_) throw std::logic_error("restart before start");
  if ((t - t_) * control_.direction < 0 || (control_.tEnd - t) * control_.direction < 0)
    throw std::invalid_argument("restart outside the rest of the time span");
  t_ = tPrev_ = t;
  y_ = y;
  yPrev_ = y;
  if ((tStop_ - t) * control_.direction < 0) tStop_ = control_.tEnd;
  resume(f);
}

void Stepper::stopAt(double tStop) {
  if (!((tStop - t_) * control_.direction > 0 && (control_.tEnd - tStop) * control_.direction >= 0))
    throw std::invalid_argument("a stop outside the rest of the time span");
  tStop_ = tStop;
}

double Stepper::startingStep(const Vec& f0, int order) {
  return initialStep(*problem_, control_, y_, f0, order);
}

Trial Stepper::trialTo(double tNew, double absh, bool last) const {
  Trial trial;
  trial.tNew = tNew;
  trial.absh = absh;
  trial.h = tNew - t_;
  trial.last = last;
  return trial;
}

// The rule for trials that are not finite: a solution or an error estimate with NaN or Inf is
// never accepted.
TrialResult Stepper::run(const Trial& trial) {
  lastTrial_ = trial;
  TrialResult result = attempt(trial);
  if (result.outcome == TrialOutcome::Ok && !result.solutionFinite && !allFinite(yNew_))
    result.outcome = TrialOutcome::NonFinite;
  return result;
}

TrialResult Stepper::tryStep(double tNew) {
  return run(trialTo(tNew, std::abs(tNew - t_), tNew == tStop_));
}

void Stepper::acceptTrial() {
  tPrev_ = t_;
  t_ = lastTrial_.tNew;
  std::swap(yPrev_, y_);
  std::swap(y_, yNew_);
  ++problem_->stats.steps;
  commit(lastTrial_);
}

StepStatus Stepper::step() {
  Rejections rejections;
  for (;;) {
    const double planned = hNext_;
    double absh = planned;
    bool last = false;
    const double tNew = stepTarget(t_, absh, control_, tStop_, last);
    // A step that lands on the stop is never too short: a breakpoint or end that lies a few
    // units in the last place ahead (a window edge computed one way beside a light switch
    // computed another) is reached in one step of that length, and the method restarts there
    // with the step it had planned.
    const bool sliver = absh < minStep(t_);
    if (sliver && !last)
      return rejections.nonFinite ? StepStatus::StepTooSmallNonFinite : StepStatus::StepTooSmall;
    const Trial trial = trialTo(tNew, absh, last);
    const TrialResult result = run(trial);
    if (result.outcome == TrialOutcome::Ok && result.err <= 1.0) {
      acceptTrial();
      hNext_ = sizeAfterAcceptance(trial, result, rejections);
      if (sliver) hNext_ = planned;
      return StepStatus::Ok;
    }
    ++problem_->stats.failedSteps;
    ++rejections.count;
    if (result.outcome == TrialOutcome::Ok) ++rejections.errorTest;
    if (result.outcome == TrialOutcome::NonFinite ||
        (result.outcome == TrialOutcome::Ok && !std::isfinite(result.err)))
      rejections.nonFinite = true;
    hNext_ = sizeAfterRejection(trial, result, rejections);
  }
}

}  // namespace rt::ode
