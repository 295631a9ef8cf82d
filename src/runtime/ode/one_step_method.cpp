#include "runtime/ode/one_step_method.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/ode/error_norm.h"
#include "runtime/ode/step_size.h"

namespace rt::ode {

namespace {
// All three methods are of order 2 with error estimates of O(h^3).
constexpr double kErrorExponent = 1.0 / 3.0;
constexpr double kSafety = 0.8;
constexpr double kMaxGrowth = 5.0;
constexpr double kMaxShrink = 0.1;
constexpr double kFailureShrink = 0.25;  // after unsolved stages or non-finite values

bool allFinite(const Vec& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}
}  // namespace

void OneStepMethod::start(Problem& problem, const StepControl& control, const Vec& y0,
                          const Vec& f0) {
  problem_ = &problem;
  control_ = control;
  t_ = tPrev_ = tTrial_ = control.t0;
  y_ = y0;
  yTrial_ = y0;
  errTrial_.assign(y0.size(), 0.0);
  begin(f0);
  h_ = initialStep(problem, control, y0, f0, 2);
}

TrialOutcome OneStepMethod::tryStep(double tNew) {
  tTrial_ = tNew;
  const TrialOutcome out = attempt(tNew);
  if (out == TrialOutcome::Ok && !(allFinite(yTrial_) && allFinite(errTrial_)))
    return TrialOutcome::NonFinite;
  return out;
}

void OneStepMethod::acceptTrial() {
  std::swap(yOld_, y_);
  y_ = yTrial_;
  tPrev_ = t_;
  t_ = tTrial_;
  ++problem_->stats.steps;
  commit(yOld_);
}

StepStatus OneStepMethod::step() {
  bool rejected = false;
  bool nonFinite = false;
  h_ = std::max(h_, minStep(t_));
  for (;;) {
    double h = h_;
    bool last = false;
    const double tNew = stepTarget(t_, h, control_, last);
    const TrialOutcome out = tryStep(tNew);
    double err = 0.0;
    if (out == TrialOutcome::Ok)
      err = errorNorm(errTrial_, y_, yTrial_, control_.relTol, control_.absTol);
    if (out == TrialOutcome::Ok && err <= 1.0) {
      double factor = err > 0.0 ? kSafety * std::pow(err, -kErrorExponent) : kMaxGrowth;
      factor = std::min(factor, kMaxGrowth);
      if (rejected) factor = std::min(factor, 1.0);
      if (holdSmallGrowth_ && factor >= 1.0 && factor <= 1.2) factor = 1.0;
      acceptTrial();
      h_ = h * factor;
      return StepStatus::Ok;
    }
    ++problem_->stats.failedSteps;
    rejected = true;
    double factor = kFailureShrink;
    if (out == TrialOutcome::NonFinite || (out == TrialOutcome::Ok && !std::isfinite(err)))
      nonFinite = true;
    else if (out == TrialOutcome::Ok)
      factor = std::max(kMaxShrink, kSafety * std::pow(err, -kErrorExponent));
    h_ = h * factor;
    if (h_ < minStep(t_))
      return nonFinite ? StepStatus::StepTooSmallNonFinite : StepStatus::StepTooSmall;
  }
}

}  // namespace rt::ode
