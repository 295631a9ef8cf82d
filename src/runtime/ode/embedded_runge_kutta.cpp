#include "runtime/ode/embedded_runge_kutta.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "runtime/linalg/vector_clones.h"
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

// out[m] = base[m] + h (0.0 + w[0] k[0][m] + ... + w[Count-1] k[Count-1][m]) for m < n, or,
// without a base, (0.0 + ...) h. The sum is added in this order for every m and kept in a
// register: with the stage count fixed at compile time the loop over m vectorises.
template <std::size_t Count>
[[gnu::always_inline]] inline void stageCombination(const double* w, const std::vector<Vec>& k,
                                                    std::size_t n, double h,
                                                    const double* __restrict base,
                                                    double* __restrict out) {
  std::array<const double* __restrict, Count> kp;
  for (std::size_t j = 0; j < Count; ++j) kp[j] = k[j].data();
  for (std::size_t m = 0; m < n; ++m) {
    double sum = 0.0;
    for (std::size_t j = 0; j < Count; ++j) sum += w[j] * kp[j][m];
    out[m] = base ? base[m] + h * sum : sum * h;
  }
}

template <std::size_t... Counts>
[[gnu::always_inline]] inline void stageCombination(std::index_sequence<Counts...>,
                                                    std::size_t count, const double* w,
                                                    const std::vector<Vec>& k, std::size_t n,
                                                    double h, const double* base, double* out) {
  ((count == Counts + 1 ? stageCombination<Counts + 1>(w, k, n, h, base, out) : void()), ...);
}

RT_VECTOR_CLONES void stageCombination(std::size_t count, const double* w,
                                       const std::vector<Vec>& k, std::size_t n, double h,
                                       const double* base, double* out) {
  stageCombination(std::make_index_sequence<RungeKuttaPair::kMaxStages>{}, count, w, k, n, h, base,
                   out);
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
    stageCombination(i, pair_.a[i].data(), kTry_, n, h, y_.data(), yi.data());
    const double ti = (i + 1 == s) ? trial.tNew : t_ + pair_.c[i] * h;
    problem_->eval(ti, yi, kTry_[i]);
  }

  stageCombination(s, pair_.e.data(), kTry_, n, h, nullptr, errNew_.data());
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
