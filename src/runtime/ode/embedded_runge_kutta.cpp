#include "runtime/ode/embedded_runge_kutta.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "runtime/linalg/lanes.h"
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

using lanes::load;
using lanes::store;

// What a trial step reads and writes: the stages k[0 .. s-1] (k[0] given), the stage values,
// the new solution and its error estimate.
struct TrialStages {
  Problem& problem;
  const RungeKuttaPair& pair;
  const std::array<Vec*, RungeKuttaPair::kMaxStages>& k;
  double t, tNew, h, relTol, absTol;
  const Vec& y;
  Vec& yStage;
  Vec& yNew;
  Vec& err;
  bool solutionFinite = false;  // out: every value of yNew is finite
};

// The first Count coefficients of a row and the stages they weigh.
template <std::size_t Count, std::size_t S>
struct Terms {
  const double* w;
  const std::array<const double*, S>& k;
  // 0.0 + w[0] k[0][m] + ... + w[Count-1] k[Count-1][m], added in this order.
  template <class V>
  [[gnu::always_inline]] V sum(std::size_t m) const {
    V sum = V{} + 0.0;
    for (std::size_t j = 0; j < Count; ++j) sum += w[j] * load<V>(k[j] + m);
    return sum;
  }
};

// The stages' values are taken once each, when their evaluation is done (none later touches
// them), and kept where no evaluation reaches them.
template <std::size_t S>
using StageValues = std::array<const double*, S>;

template <std::size_t I, std::size_t S>
[[gnu::always_inline]] inline void intermediateStage(TrialStages& s, StageValues<S>& values) {
  const Terms<I, S> a{s.pair.a[I].data(), values};
  const double h = s.h;
  const double* y = s.y.data();
  double* yi = s.yStage.data();
  lanes::forOverlappingLanes(s.y.size(), [&]<class V>(std::size_t m) {
    store(yi + m, load<V>(y + m) + h * a.template sum<V>(m));
  });
  s.problem.eval(s.t + s.pair.c[I] * h, s.yStage, *s.k[I]);
  values[I] = s.k[I]->data();
}

// The last stage, taken at the new solution y + h (b[0] k[0] + ... + b[S-2] k[S-2]), and the
// error estimate h (0.0 + e[0] k[0] + ... + e[S-1] k[S-1]): its first S-1 terms are summed in
// the pass that forms the solution (into the stage values, which the last stage does not use),
// the last one in the pass that forms its norm.
template <std::size_t S>
[[gnu::always_inline]] inline double lastStageAndError(TrialStages& s, StageValues<S>& values) {
  const Terms<S - 1, S> b{s.pair.a[S - 1].data(), values}, e{s.pair.e.data(), values};
  const std::size_t n = s.y.size();
  const double h = s.h;
  const double* y = s.y.data();
  double* yNew = s.yNew.data();
  double* partial = s.yStage.data();
  double* err = s.err.data();
  lanes::forOverlappingLanes(n, [&]<class V>(std::size_t m) {
    store(yNew + m, load<V>(y + m) + h * b.template sum<V>(m));
    store(partial + m, e.template sum<V>(m));
  });
  s.problem.eval(s.tNew, s.yNew, *s.k[S - 1]);

  const double eLast = s.pair.e[S - 1];
  const double* kLast = s.k[S - 1]->data();
  const double relTol = s.relTol, absTol = s.absTol;
  lanes::MaxRatio norm;
  lanes::FiniteCheck solution;
  lanes::forOverlappingLanes(n, [&]<class V>(std::size_t m) {
    const V em = (load<V>(partial + m) + eLast * load<V>(kLast + m)) * h;
    store(err + m, em);
    const V ym = load<V>(yNew + m);
    norm.add(em, errorWeightOf(load<V>(y + m), ym, relTol, absTol));
    solution.add(ym);
  });
  s.solutionFinite = solution.all();
  return norm.value();
}

template <std::size_t S, std::size_t... I>
[[gnu::always_inline]] inline double trialStepOf(TrialStages& s, std::index_sequence<I...>) {
  StageValues<S> values{};
  values[0] = s.k[0]->data();
  (intermediateStage<I + 1>(s, values), ...);
  return lastStageAndError<S>(s, values);
}

// A trial step of an S-stage pair, every stage's sum unrolled: returns the error norm
// (errorNorm of the estimate, with the weights of y and the new solution). One function for
// each stage count keeps each small enough for the evaluations to be inlined into it.
template <std::size_t S>
RT_VECTOR_CLONES double trialStep(TrialStages& s) {
  return trialStepOf<S>(s, std::make_index_sequence<S - 2>{});
}

template <std::size_t... Counts>
double anyTrialStep(TrialStages& s, std::index_sequence<Counts...>) {
  double err = 0;
  ((s.pair.stages == Counts + 2 ? void(err = trialStep<Counts + 2>(s)) : void()), ...);
  return err;
}

}  // namespace

void EmbeddedRungeKutta::begin(const Vec& f0) {
  const std::size_t n = f0.size();
  const std::size_t s = pair_.stages;
  if (s < 2 || s > RungeKuttaPair::kMaxStages)
    throw std::logic_error("explicit pair with an unsupported number of stages");
  h_ = 0;
  yStage_.assign(n, 0.0);
  stageStore_.assign(2 * s - 1, Vec(n, 0.0));
  for (std::size_t i = 0; i < s; ++i) k_[i] = &stageStore_[i];
  kTry_[0] = k_[s - 1];
  for (std::size_t i = 1; i < s; ++i) kTry_[i] = &stageStore_[s - 1 + i];
  *kTry_[0] = f0;
  hNext_ = startingStep(f0, pair_.errorOrder);
}

// First same as last: the fresh derivative is the first stage of the next step. It takes the
// place of the last accepted step's last stage, which no interpolation reads after a restart.
void EmbeddedRungeKutta::resume(const Vec& f) {
  h_ = 0;
  *kTry_[0] = f;
}

TrialResult EmbeddedRungeKutta::attempt(const Trial& trial) {
  TrialStages stages{*problem_,       pair_,           kTry_, t_,      trial.tNew, trial.h,
                     control_.relTol, control_.absTol, y_,    yStage_, yNew_,      errNew_};
  const double err =
      anyTrialStep(stages, std::make_index_sequence<RungeKuttaPair::kMaxStages - 1>{});
  if (!stages.solutionFinite) return {TrialOutcome::NonFinite};
  return {TrialOutcome::Ok, err, true};
}

// The trial's stages become the accepted ones; the next trial starts from their last and writes
// its others into the previous step's stages but the one it shared.
void EmbeddedRungeKutta::commit(const Trial& trial) {
  const std::size_t s = pair_.stages;
  h_ = trial.h;
  const auto previous = k_;
  k_ = kTry_;
  kTry_[0] = k_[s - 1];
  for (std::size_t i = 1; i < s; ++i) kTry_[i] = previous[i - 1];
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
