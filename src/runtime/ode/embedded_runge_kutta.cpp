#include "runtime/ode/embedded_runge_kutta.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/numeric/error_norm.h"

namespace rt::ode {

namespace {

// The step-size controller of the explicit pairs (E. Hairer, S. P. Norsett, G. Wanner, Solving
// Ordinary Differential Equations I, 2nd ed., Springer 1993, Sec. II.4, eq. (4.13)):
// h_new = h min(facmax, max(facmin, fac err^(-1/(q+1)))), q the order of the error estimate,
// with facmax = 1 right after a rejection (ibid., the remark after (4.13)).
constexpr double kSafety = 0.8;           // fac: aim below the tolerance
constexpr double kMaxGrowth = 5.0;        // facmax after an accepted step
constexpr double kMinShrink = 0.1;        // facmin after a first rejection
constexpr double kNonFiniteShrink = 0.1;  // after a trial that produced NaN or Inf
constexpr double kRepeatShrink = 0.5;     // after a second or later rejection in a row

double growthAfterAcceptance(double err, int errorOrder, bool afterRejection) {
  if (afterRejection) return 1.0;  // no growth right after a rejection
  const double grow = err > 0.0 ? kSafety * std::pow(err, -1.0 / (errorOrder + 1)) : kMaxGrowth;
  return std::min(kMaxGrowth, grow);
}

double cutAfterRejection(const TrialResult& result, int errorOrder, int rejections) {
  if (result.outcome != TrialOutcome::Ok || !std::isfinite(result.err)) return kNonFiniteShrink;
  if (rejections == 1)
    return std::max(kMinShrink, kSafety * std::pow(result.err, -1.0 / (errorOrder + 1)));
  return kRepeatShrink;
}

// sum[m] = 0.0 + w[0] k[0][m] + ... + w[count-1] k[count-1][m] for m < n, added in this order
// for every m: a pass over each stage's contiguous values, which the compiler vectorises.
void weightedStageSum(const double* w, const std::vector<Vec>& k, std::size_t count, std::size_t n,
                      double* __restrict sum) {
  std::fill_n(sum, n, 0.0);
  for (std::size_t j = 0; j < count; ++j) {
    const double wj = w[j];
    const double* __restrict kj = k[j].data();
    for (std::size_t m = 0; m < n; ++m) sum[m] += wj * kj[m];
  }
}

}  // namespace

void EmbeddedRungeKutta::begin(const Vec& f0) {
  const std::size_t n = f0.size();
  h_ = 0;
  yStage_.assign(n, 0.0);
  k_.assign(pair_.stages, Vec(n, 0.0));
  kTry_.assign(pair_.stages, Vec(n, 0.0));
  kTry_[0] = f0;
  hNext_ = startingStep(f0, pair_.errorOrder);
}

// First same as last: the fresh derivative is the first stage of the next step.
void EmbeddedRungeKutta::resume(const Vec& f) {
  h_ = 0;
  kTry_[0] = f;
}

TrialResult EmbeddedRungeKutta::attempt(const Trial& trial) {
  const std::size_t n = y_.size();
  const std::size_t s = pair_.stages;
  const double h = trial.h;

  // Stages 1 .. s-1; the last one is taken at the new solution.
  for (std::size_t i = 1; i < s; ++i) {
    Vec& yi = (i + 1 == s) ? yNew_ : yStage_;
    weightedStageSum(pair_.a[i].data(), kTry_, i, n, yi.data());
    for (std::size_t m = 0; m < n; ++m) yi[m] = y_[m] + h * yi[m];
    const double ti = (i + 1 == s) ? trial.tNew : t_ + pair_.c[i] * h;
    problem_->eval(ti, yi, kTry_[i]);
  }

  weightedStageSum(pair_.e.data(), kTry_, s, n, errNew_.data());
  for (std::size_t m = 0; m < n; ++m) errNew_[m] *= h;
  return {TrialOutcome::Ok, errorNorm(errNew_, y_, yNew_, control_.relTol, control_.absTol)};
}

void EmbeddedRungeKutta::commit(const Trial& trial) {
  h_ = trial.h;
  std::swap(k_, kTry_);
  kTry_[0] = k_[pair_.stages - 1];
}

double EmbeddedRungeKutta::sizeAfterAcceptance(const Trial& trial, const TrialResult& result,
                                               const Rejections& rejections) {
  return std::abs(trial.h) *
         growthAfterAcceptance(result.err, pair_.errorOrder, rejections.count > 0);
}

double EmbeddedRungeKutta::sizeAfterRejection(const Trial& trial, const TrialResult& result,
                                              const Rejections& rejections) {
  return std::abs(trial.h) * cutAfterRejection(result, pair_.errorOrder, rejections.count);
}

}  // namespace rt::ode
