#include "runtime/ode/embedded_runge_kutta.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/ode/error_norm.h"
#include "runtime/ode/step_size.h"

namespace rt::ode {

namespace {
constexpr double kSafety = 0.8;           // aim below the tolerance
constexpr double kMaxGrowth = 5.0;        // largest growth of the step after an accepted step
constexpr double kMinShrink = 0.1;        // strongest cut after a first rejection
constexpr double kNonFiniteShrink = 0.1;  // cut after a trial that produced NaN or Inf
constexpr double kRepeatShrink = 0.5;     // cut after a second or later rejection in a row

bool allFinite(const Vec& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}
}  // namespace

void EmbeddedRungeKutta::start(Problem& problem, const StepControl& control, const Vec& y0,
                               const Vec& f0) {
  const std::size_t n = y0.size();
  problem_ = &problem;
  control_ = control;
  t_ = tPrev_ = control.t0;
  h_ = 0;
  y_ = y0;
  yPrev_ = y0;
  yNew_.assign(n, 0.0);
  yStage_.assign(n, 0.0);
  err_.assign(n, 0.0);
  k_.assign(pair_.stages, Vec(n, 0.0));
  kTry_.assign(pair_.stages, Vec(n, 0.0));
  kTry_[0] = f0;
  absh_ = initialStep(problem, control, y0, f0, pair_.errorOrder);
}

StepStatus EmbeddedRungeKutta::step() {
  const std::size_t n = y_.size();
  const std::size_t s = pair_.stages;
  const double exponent = 1.0 / (pair_.errorOrder + 1);
  bool rejected = false;
  bool nonFinite = false;

  for (;;) {
    const double hmin = minStep(t_);
    absh_ = std::max(std::min(absh_, control_.hMax), hmin);
    double trial = absh_;
    bool last = false;
    const double tNew = stepTarget(t_, trial, control_, last);
    const double h = tNew - t_;  // the step as the time grid represents it
    const double absh = std::abs(h);

    // Stages 1 .. s-1; the last one is taken at the new solution.
    for (std::size_t i = 1; i < s; ++i) {
      Vec& yi = (i + 1 == s) ? yNew_ : yStage_;
      const auto& ai = pair_.a[i];
      for (std::size_t m = 0; m < n; ++m) {
        double sum = 0.0;
        for (std::size_t j = 0; j < i; ++j) sum += ai[j] * kTry_[j][m];
        yi[m] = y_[m] + h * sum;
      }
      const double ti = (i + 1 == s) ? tNew : t_ + pair_.c[i] * h;
      problem_->eval(ti, yi, kTry_[i]);
    }

    for (std::size_t m = 0; m < n; ++m) {
      double sum = 0.0;
      for (std::size_t j = 0; j < s; ++j) sum += pair_.e[j] * kTry_[j][m];
      err_[m] = h * sum;
    }
    const double err = errorNorm(err_, y_, yNew_, control_.relTol, control_.absTol);
    const bool finite = std::isfinite(err) && allFinite(yNew_);

    if (finite && err <= 1.0) {
      tPrev_ = t_;
      t_ = tNew;
      h_ = h;
      std::swap(yPrev_, y_);
      std::swap(y_, yNew_);
      std::swap(k_, kTry_);
      kTry_[0] = k_[s - 1];
      ++problem_->stats.steps;
      if (rejected) {
        absh_ = absh;  // no growth right after a rejection
      } else {
        const double grow = err > 0.0 ? kSafety * std::pow(err, -exponent) : kMaxGrowth;
        absh_ = absh * std::min(kMaxGrowth, grow);
      }
      return StepStatus::Ok;
    }

    ++problem_->stats.failedSteps;
    if (!finite) nonFinite = true;
    if (absh <= hmin)
      return nonFinite ? StepStatus::StepTooSmallNonFinite : StepStatus::StepTooSmall;
    double cut;
    if (!finite) cut = kNonFiniteShrink;
    else if (!rejected) cut = std::max(kMinShrink, kSafety * std::pow(err, -exponent));
    else cut = kRepeatShrink;
    absh_ = std::max(hmin, absh * cut);
    rejected = true;
  }
}

}  // namespace rt::ode
