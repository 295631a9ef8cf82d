// Numerical differentiation formulas in backward-difference form.
//
// The order-k formula for the step from t_n to t_{n+1} = t_n + h is
//   sum_{m=1}^{k} (1/m) nabla^m y_{n+1} - kappa_k gamma_k (y_{n+1} - y0) = h f(t_{n+1}, y_{n+1}),
// gamma_k = sum_{j=1}^{k} 1/j, with the predictor y0 = sum_{m=0}^{k} nabla^m y_n. Writing
// y_{n+1} = y0 + d, it becomes
//   (1 - kappa_k) gamma_k d + sum_{j=1}^{k} gamma_j nabla^j y_n = h f(t_{n+1}, y0 + d),
// solved for d by a simplified Newton iteration with the matrix I - h / ((1 - kappa_k) gamma_k) J.
// Then d = nabla^{k+1} y_{n+1}, and the local error is about (kappa_k gamma_k + 1/(k+1)) d.
//
// The differences are kept at the spacing of the last step; a change of step size rescales them
// (interpolation of the difference array), so steps change size only when that pays.
#include "runtime/ode/ndf15.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "runtime/linalg/lanes.h"
#include "runtime/linalg/vector_clones.h"
#include "runtime/numeric/error_norm.h"
#include "runtime/ode/backward_differences.h"
#include "runtime/ode/methods.h"
#include "runtime/ode/step_size.h"

namespace rt::ode {

namespace {

constexpr int kDifs = Ndf15::kMaxOrder + 3;  // dif_[1..kMaxOrder+2]

// The kappa of each order; order 5 is the backward differentiation formula itself.
constexpr std::array<double, Ndf15::kMaxOrder + 2> kKappa = {0.0,     -0.1850, -1.0 / 9.0, -0.0823,
                                                             -0.0415, 0.0,     0.0};

struct OrderConstants {
  std::array<double, Ndf15::kMaxOrder + 2> gamma{};  // sum_{j<=k} 1/j
  std::array<double, Ndf15::kMaxOrder + 2> alpha{};  // (1 - kappa_k) gamma_k
  std::array<double, Ndf15::kMaxOrder + 2> error{};  // kappa_k gamma_k + 1/(k+1)
};

OrderConstants makeOrderConstants() {
  OrderConstants c;
  double g = 0.0;
  for (int k = 1; k <= Ndf15::kMaxOrder + 1; ++k) {
    g += 1.0 / k;
    c.gamma[k] = g;
    c.alpha[k] = (1.0 - kKappa[k]) * g;
    c.error[k] = kKappa[k] * g + 1.0 / (k + 1);
  }
  return c;
}

const OrderConstants kOrder = makeOrderConstants();

// The passes over the components run in blocks of lanes (see lanes.h): a block's sums stay in
// registers across the loop over the differences, and the vector unit takes the block at once.
// Each component sees the operations of a loop over the components one by one, in its order.
// Passes that write nothing they read form the last components in an overlapping block
// (forOverlappingLanes), twice to the same values, and a maximum over them stays the same.
using lanes::forLanes;
using lanes::forOverlappingLanes;
using lanes::load;
using lanes::store;

// Calls f.template operator()<K>() with K = k, 1 <= k <= kMaxOrder, so that the loops over the
// differences in it run unrolled.
template <class F>
[[gnu::always_inline]] inline void withOrder(int k, F&& f) {
  static_assert(Ndf15::kMaxOrder == 5);
  switch (k) {
    case 1:
      return f.template operator()<1>();
    case 2:
      return f.template operator()<2>();
    case 3:
      return f.template operator()<3>();
    case 4:
      return f.template operator()<4>();
    default:
      return f.template operator()<5>();
  }
}

// y0 = y + sum_{j=1..k} nabla^j, psi = -(sum_{j=1..k} gamma_j nabla^j) / alpha_k, each sum
// taken in the order of j for every component, and the Newton iteration's weights
// max(AbsTol, RelTol max(|y|, |y0|)) / scale.
RT_VECTOR_CLONES void predict(const double* y, const DifferenceTable& dif, int k, double relTol,
                              double absTol, double scale, double* y0, double* psi,
                              double* weight) {
  const double alpha = kOrder.alpha[k];
  const std::size_t n = dif.n();
  const double* nabla = dif[0];
  withOrder(k, [&]<int K>() {
    forOverlappingLanes(n, [&]<class V>(std::size_t i) {
      const V yi = load<V>(y + i);
      V pred = yi, sum = V{} + 0.0;
      for (int j = 1; j <= K; ++j) {
        const V d = load<V>(nabla + j * n + i);
        pred += d;
        sum += kOrder.gamma[j] * d;
      }
      store(y0 + i, pred);
      store(psi + i, -(sum / alpha));
      store(weight + i, errorWeightOf(yi, pred, relTol, absTol) / scale);
    });
  });
}

// yNew = y0 + d, and the scaled norm of d with the weights of y and yNew (errorNorm).
RT_VECTOR_CLONES double correct(const double* y0, const double* d, const double* y, std::size_t n,
                                double relTol, double absTol, double* yNew) {
  lanes::MaxRatio norm;
  forOverlappingLanes(n, [&]<class V>(std::size_t i) {
    const V di = load<V>(d + i);
    const V v = load<V>(y0 + i) + di;
    store(yNew + i, v);
    norm.add(di, errorWeightOf(load<V>(y + i), v, relTol, absTol));
  });
  return norm.value();
}

// The differences at the new point from the correction d: nabla^{k+2} = d - nabla^{k+1},
// nabla^{k+1} = d, and nabla^j += nabla^{j+1} for j = k down to 1. Gives the scaled norms of
// the new nabla^k and nabla^{k+2} with the weights of y, the new point (errorNorm), from which
// the orders k - 1 and k + 1 estimate their errors.
RT_VECTOR_CLONES void updateDifferences(const double* d, const double* y, int k, double relTol,
                                        double absTol, DifferenceTable& dif, double& normK,
                                        double& normK2) {
  lanes::MaxRatio ratioK, ratioK2;
  const std::size_t n = dif.n();
  double* const nablaK = dif[k];
  withOrder(k, [&]<int K>() {
    forLanes(n, [&]<class V>(std::size_t i) {
      double* at = nablaK + i;  // nabla^k of component i, and nabla^j at at + (j - k) n
      const V di = load<V>(d + i);
      const V above = di - load<V>(at + n);
      store(at + 2 * n, above);
      store(at + n, di);
      const V atK = load<V>(at) + di;
      store(at, atK);
      V next = atK;
      for (int j = K - 1; j >= 1; --j) {
        at -= n;
        next = load<V>(at) + next;
        store(at, next);
      }
      const V yi = load<V>(y + i);
      const V w = errorWeightOf(yi, yi, relTol, absTol);
      ratioK.add(atK, w);
      ratioK2.add(above, w);
    });
  });
  normK = ratioK.value();
  normK2 = ratioK2.value();
}

// The Newton iteration: at most four iterations, started from the rate of the last solve and
// stopped early when it cannot converge; changes at the level of rounding in y (relative to
// RelTol) count as converged. With the problem's own Jacobian the iteration stops once what
// remains of it would change the error estimate by at most kNewtonShare of the tolerance (the
// weights are scaled by the order's error constant), so that one iterate usually does: the
// test of the backward differentiation codes (A. C. Hindmarsh et al., ACM Trans. Math. Softw.
// 31 (2005) 363-396, Sec. 2.1; L. F. Shampine, Implementation of implicit formulas for the
// solution of ODEs, SIAM J. Sci. Stat. Comput. 1 (1980) 103-118). With a finite-difference Jacobian
// the test stays at kNewtonTolerance of the weights themselves: the rounding in such a Jacobian
// couples the components that a linear invariant of the equations ties together, each step's
// last correction leaks through it into the invariant, and no later step removes that error
// (E5's y2 - y3 - y4 = 0, whose components fall from 1e-10 to 1e-22).
constexpr double kNewtonShare = 0.33;
constexpr double kNewtonTolerance = 0.03;
NewtonSettings newtonSettings(double relTol, bool exactJacobian) {
  NewtonSettings s;
  s.maxIterations = 4;
  s.tolerance = exactJacobian ? kNewtonShare : kNewtonTolerance;
  s.negligible = 100.0 * std::numeric_limits<double>::epsilon() / relTol;
  s.divergentRate = 0.9;
  s.carryRate = true;
  s.giveUpEarly = true;
  return s;
}
// Growth of the step since the Jacobian was formed beyond which it is formed again.
constexpr double kJacobianStepGrowth = 10.0;
// Relative change of h / alpha_k since the last factorisation within which the iteration matrix
// is kept (see IterationMatrix::setReuseBound): the 30% of the backward differentiation codes.
constexpr double kRefactorBound = 0.3;
// After a restart the first step, at order 1, is at most the one whose predicted local error
// is 1 / kRestartSafety^2 of the tolerance (see resume).
constexpr double kRestartSafety = 2.0;

// The step-size and order policy. The step ratio that an order allows is
// 1 / (safety e^(1/(p+1))) for its error estimate e, in the form of the variable-order backward
// differentiation codes (G. D. Byrne, A. C. Hindmarsh, A polyalgorithm for the numerical
// solution of ordinary differential equations, ACM Trans. Math. Softw. 1 (1975) 71-96), whose
// factors 1.2 (same order), 1.3 (lower) and 1.4 (higher) aim the error at 33-69% of the
// tolerance (order 5 to 1). They stay with a finite-difference Jacobian, where the Newton
// iteration is tight. With the problem's Jacobian the iteration stops once it is within
// kNewtonShare of the error estimate, and the steps aim lower, at 5-37%, leaving room for it;
// they also raise the order as readily as they keep it. On the example jobs (max norm over 21
// states, light switches) the first factors rejected 6-13% of the steps, these reject under 1%
// and need fewer evaluations at equal accuracy. A step grows only when it may grow by
// kMinGrowth at least (beyond the reuse bound, so a new iteration matrix and rescaled
// differences have to pay), by kMaxGrowth at most, and shrinks below kKeepAbove: between the
// two it keeps its size, and the factors their c.
using Safety = OrderStepSafety;
const Safety kSafety = {1.2, 1.3, 1.4};
const Safety kLooseNewtonSafety = {1.65, 1.9, 1.6};
constexpr double kMaxGrowth = 5.0;
constexpr double kMinGrowth = 1.5;
constexpr double kKeepAbove = 0.7;
// Cuts after a rejection: by the error test, within [kMinCut, kFirstMaxCut] the first time and
// [kMinCut, kRepeatMaxCut] after; when Newton fails with a fresh Jacobian, and when a value is
// not finite.
constexpr double kMinCut = 0.1;
constexpr double kFirstMaxCut = 0.9;
constexpr double kRepeatMaxCut = 0.5;
constexpr double kNewtonCut = 0.3;
constexpr double kNonFiniteCut = 0.5;

// Step-size ratio at which an error estimate e of a formula of error order p meets the
// tolerance, with a safety factor.
double stepRatio(double e, int p, double safety) {
  if (!(e > 0.0)) return std::isnan(e) ? 0.0 : 10.0 * kMaxGrowth;
  return 1.0 / (safety * std::pow(e, 1.0 / p));
}

// Order and ratio from the ratios themselves (kept apart from the bounds' short path).
[[gnu::noinline]] OrderStep exactOrderStep(const OrderStepInputs& in, const Safety& safety) {
  const int k = in.k;
  double r = std::min(stepRatio(in.err, k + 1, safety.same), in.cap);
  int kNew = k;
  if (in.lower) {
    const double rKm1 = std::min(stepRatio(in.errKm1, k, safety.lower), in.cap);
    if (rKm1 > r) {
      r = rKm1;
      kNew = k - 1;
    }
  }
  if (in.higher) {
    const double rKp1 = std::min(stepRatio(in.errKp1, k + 2, safety.higher), in.cap);
    if (rKp1 > r || (rKp1 == r && kNew == k && in.errKp1 < in.err) || in.pin) {
      r = in.pin ? std::min(r, rKp1) : rKp1;
      kNew = k + 1;
    }
  }
  const bool resize = r >= kMinGrowth || r < kKeepAbove;
  return {kNew, resize, resize ? std::min(r, kMaxGrowth) : 1.0};
}

// Bounds on log2 min(stepRatio(e, p, safety), cap) for p = 2..7, that is on
// min(-log2 safety - log2(e) / p, log2 cap) (min is increasing in both), from the chord c of
// log2 e (log2Chord); false where e is not positive normal. With sl = kLog2Slack,
// log2 e is within [c - sl, c + gap + sl], and c / p is within 1e-12 of the computed
// c * (1 / p) (|c| < 1100), so log2(e) / p lies within [c / p - sl, c / p + w_p] with
// w_p = (gap + sl) / p + 2 sl. Further sl on either side holds the rounded ratio (the power, the
// product and the quotient are off by a few units in the last place, under 1e-15 in log2) and
// the rounding of these sums (under 1e-12).
constexpr int kMaxRatioPower = Ndf15::kMaxOrder + 2;
struct RatioPowers {
  std::array<double, kMaxRatioPower + 1> inverse{}, width{};
  RatioPowers() {
    for (int p = 2; p <= kMaxRatioPower; ++p) {
      inverse[p] = 1.0 / p;
      width[p] = (detail::kLog2ChordGap + detail::kLog2Slack) / p + 2 * detail::kLog2Slack;
    }
  }
};
const RatioPowers kRatioPowers;

inline bool ratioBounds(double e, int p, const Log2Bounds& logSafety, const Log2Bounds& logCap,
                        Log2Bounds& b) {
  double chord;
  if (!log2Chord(e, chord)) return false;
  const double c = chord * kRatioPowers.inverse[p];
  b.lo = std::min(-logSafety.hi - c - kRatioPowers.width[p], logCap.lo);
  b.hi = std::min(-logSafety.lo - c + 2 * detail::kLog2Slack, logCap.hi);
  return true;
}

const Log2Bounds kLogMaxGrowth = tightLog2Bounds(kMaxGrowth);
const Log2Bounds kLogMinGrowth = tightLog2Bounds(kMinGrowth);
const Log2Bounds kLogKeepAbove = tightLog2Bounds(kKeepAbove);

// The decisions of exactOrderStep from bounds on the ratios' log2 alone, where the bounds prove
// each of them: a comparison a > b holds when a's bounds lie wholly above b's and fails when
// they lie wholly below (then a == b fails too); the order's ratio is taken only when the step
// changes size, as exactOrderStep takes it. False where some decision is too close to call.
[[gnu::always_inline]] inline bool boundedOrderStep(const OrderStepInputs& in, const Safety& safety,
                                                    OrderStep& step) {
  if (in.pin) return false;
  const int k = in.k;
  const Log2Bounds logCap = in.cap == kMaxGrowth ? kLogMaxGrowth : log2BoundsOf(in.cap);
  Log2Bounds r, other;
  if (!ratioBounds(in.err, k + 1, safety.logSame, logCap, r)) return false;
  int kNew = k;
  if (in.lower) {
    if (!ratioBounds(in.errKm1, k, safety.logLower, logCap, other)) return false;
    if (other.lo > r.hi) {
      r = other;
      kNew = k - 1;
    } else if (!(other.hi < r.lo)) {
      return false;
    }
  }
  if (in.higher) {
    if (!ratioBounds(in.errKp1, k + 2, safety.logHigher, logCap, other)) return false;
    if (other.lo > r.hi) {
      r = other;
      kNew = k + 1;
    } else if (!(other.hi < r.lo)) {
      return false;
    }
  }
  bool resize;
  if (r.lo > kLogMinGrowth.hi || r.hi < kLogKeepAbove.lo) resize = true;
  else if (r.hi < kLogMinGrowth.lo && r.lo > kLogKeepAbove.hi) resize = false;
  else return false;
  step = {kNew, resize, 1.0};
  if (resize) {
    const double e = kNew == k ? in.err : kNew < k ? in.errKm1 : in.errKp1;
    const double s = kNew == k ? safety.same : kNew < k ? safety.lower : safety.higher;
    step.ratio = std::min(std::min(stepRatio(e, kNew + 1, s), in.cap), kMaxGrowth);
  }
  return true;
}

// The choice of chooseOrderStep, where the step is chosen (inline).
[[gnu::always_inline]] inline OrderStep orderStep(const OrderStepInputs& in,
                                                  const OrderStepSafety& safety) {
  OrderStep step;
  return boundedOrderStep(in, safety, step) ? step : exactOrderStep(in, safety);
}

}  // namespace

// Growth beyond the cap (or beyond MaxStep) cannot be taken, so it does not count in the
// comparison: among orders that all reach the cap, the current one stays, and a higher one
// takes over when it is more accurate. The step grows only when it pays for a new iteration
// matrix and shrinks when the next step would likely fail. The powers in the ratios are taken
// only where the decisions are too close to call without them, or the new size needs them.
OrderStep chooseOrderStep(const OrderStepInputs& in, const OrderStepSafety& safety) {
  return orderStep(in, safety);
}

Ndf15::Ndf15(int maxOrder, bool pinOrder)
    : maxOrder_(std::clamp(maxOrder, 1, kMaxOrder)), pinOrder_(pinOrder) {}

void Ndf15::begin(const Vec& f0) {
  n_ = f0.size();
  dif_.assign(kDifs, n_);
  hNext_ = startingStep(f0, 1);
  exactJacobian_ = problem_->hasJacobian();
  newton_.start(*problem_, control_, newtonSettings(control_.relTol, exactJacobian_));
  newton_.matrix().setReuseBound(kRefactorBound);
  newton_.matrix().setOrdering(true);
  wantJacobian_ = true;
  y0_.assign(n_, 0.0);
  psi_.assign(n_, 0.0);
  d_.assign(n_, 0.0);
  weight_.assign(n_, 0.0);
  work_.assign(n_, 0.0);
  resume(f0);
}

// A restart keeps the Jacobian but factors the iteration matrix anew, and starts the
// differences afresh at order 1 with the step size chosen after the last accepted step, or a
// shorter one where order 1 needs it: its local error over a step H is about
// error_1 H^2 |y''|, and y'' = J f on the new side of the restart (a jump of f there is what
// the restart is for).
void Ndf15::resume(const Vec& f) {
  const IterationMatrix& matrix = newton_.matrix();
  if (matrix.haveJacobian()) {
    const DenseMatrix& J = matrix.jacobian();
    for (std::size_t i = 0; i < n_; ++i) {
      double s = 0.0;
      for (std::size_t j = 0; j < n_; ++j) s += J(i, j) * f[j];
      work_[i] = s;
    }
    const double curvature =
        kOrder.error[1] * errorNorm(work_, y_, y_, control_.relTol, control_.absTol);
    if (curvature > 0.0) hNext_ = std::min(hNext_, 1.0 / (kRestartSafety * std::sqrt(curvature)));
  }
  dif_.clear(0, kDifs);
  hDif_ = control_.direction * hNext_;
  for (std::size_t i = 0; i < n_; ++i) dif_[1][i] = hDif_ * f[i];
  k_ = kLast_ = 1;
  sameSteps_ = 0;
  newton_.matrix().nextPoint();
  newton_.matrix().refresh();
  newton_.forgetRate();
}

NewtonOutcome Ndf15::solve(double tNew, double h, int k) {
  const double c = h / kOrder.alpha[k];
  // A Jacobian formed at a much shorter step belongs to a fast transient that is over: past
  // it, the iteration matrix can damp the corrections so much that the iteration seems to
  // converge at once while the step drifts off the slow solution. Form a fresh one.
  IterationMatrix& matrix = newton_.matrix();
  if (matrix.haveJacobian() && std::abs(h) > kJacobianStepGrowth * hJacobian_) wantJacobian_ = true;
  std::fill(d_.begin(), d_.end(), 0.0);
  // A new Jacobian is formed at the last accepted point, not at the predictor: there the
  // solution lies on its slow manifold, where f is small, and so is the rounding that finite
  // differences of f put into J (the predictor's offset in a stiff component can make f there
  // larger by many orders of magnitude).
  const bool form = wantJacobian_ || !matrix.haveJacobian();
  if (form) {
    newton_.formJacobian(t_, y_);
    hJacobian_ = std::abs(h);
    wantJacobian_ = false;
  }
  // The rate carried from the last solve is measured afresh with new factors.
  if (!matrix.factoredFor(c)) newton_.forgetRate();
  return newton_.solve(tNew, c, psi_, weight_, d_, &y0_);
}

TrialResult Ndf15::attempt(const Trial& trial) {
  const double tNew = trial.tNew;
  const double h = trial.last ? trial.h : control_.direction * trial.absh;
  const int k = k_;
  if (h != hDif_) {
    rescaleDifferences(dif_, k, h / hDif_);
    dif_.clear(k + 1, kDifs);
    hDif_ = h;
    sameSteps_ = 0;
  }

  // The predictor y0 and the equation d = psi + c f(t, y0 + d), psi = -sum gamma_j nabla^j / alpha,
  // with the weights of the iteration: those of the error test, scaled by the order's error
  // constant with the problem's own Jacobian (see newtonSettings).
  predict(y_.data(), dif_, k, control_.relTol, control_.absTol,
          exactJacobian_ ? kOrder.error[k] : 1.0, y0_.data(), psi_.data(), weight_.data());

  // When the iteration fails, it runs once more with the factors of this step's own c if others
  // stood in, and then with a Jacobian formed here (as SimplifiedNewton::solveStages does for the
  // one-step methods); only a failure with both is the step's.
  lastNewton_ = solve(tNew, h, k);
  for (;;) {
    IterationMatrix& matrix = newton_.matrix();
    const bool stale = matrix.c() != matrix.cWanted();
    if (lastNewton_ != NewtonOutcome::NotConverged || (!stale && matrix.fresh())) break;
    if (stale) matrix.refresh();
    else wantJacobian_ = true;
    lastNewton_ = solve(tNew, h, k);
  }
  if (lastNewton_ == NewtonOutcome::NonFinite) return {TrialOutcome::NonFinite};
  if (lastNewton_ == NewtonOutcome::NotConverged) return {TrialOutcome::Unsolved};

  return {TrialOutcome::Ok,
          kOrder.error[k] * correct(y0_.data(), d_.data(), y_.data(), n_, control_.relTol,
                                    control_.absTol, yNew_.data())};
}

double Ndf15::sizeAfterRejection(const Trial& trial, const TrialResult& result,
                                 const Rejections& rejections) {
  const double habs = trial.absh;
  if (result.outcome == TrialOutcome::NonFinite) return kNonFiniteCut * habs;
  if (result.outcome == TrialOutcome::Unsolved) return kNewtonCut * habs;
  // Shrink to the size the estimates ask for, by at least half after the first failure; a
  // lower order takes over when its estimate allows a larger step.
  const int k = k_;
  const Safety& safety = exactJacobian_ ? kLooseNewtonSafety : kSafety;
  double r = stepRatio(result.err, k + 1, safety.same);
  if (k > 1 && !pinOrder_) {
    for (std::size_t i = 0; i < n_; ++i) work_[i] = dif_[k][i] + d_[i];
    const double errKm1 =
        kOrder.error[k - 1] * errorNorm(work_, y_, yNew_, control_.relTol, control_.absTol);
    const double rKm1 = stepRatio(errKm1, k, safety.lower);
    if (rKm1 > r) {
      r = rKm1;
      k_ = k - 1;
    }
  }
  r = std::clamp(r, kMinCut, rejections.errorTest == 1 ? kFirstMaxCut : kRepeatMaxCut);
  if (k_ != k) sameSteps_ = 0;
  return r * habs;
}

// Accept: the differences at t_{n+1}.
void Ndf15::commit(const Trial&) {
  const int k = k_;
  updateDifferences(d_.data(), y_.data(), k, control_.relTol, control_.absTol, dif_, normK_,
                    normK2_);
  kLast_ = k;
  newton_.matrix().nextPoint();
  ++sameSteps_;
}

// Order and size of the next step, from the error estimates of orders k - 1, k and k + 1.
double Ndf15::sizeAfterAcceptance(const Trial& trial, const TrialResult& result,
                                  const Rejections& rejections) {
  const double habs = trial.absh;
  double hNext = habs;
  if (rejections.errorTest == 0) {
    const int k = k_;
    OrderStepInputs in;
    in.k = k;
    in.err = result.err;
    in.errKm1 = kOrder.error[k - 1] * normK_;
    in.errKp1 = kOrder.error[k + 1] * normK2_;
    in.lower = k > 1 && !pinOrder_;
    in.higher = k < maxOrder_ && sameSteps_ >= k + 1;
    in.pin = pinOrder_;
    in.cap = std::max(1.0, std::min(kMaxGrowth, control_.hMax / habs));
    const OrderStep next = orderStep(in, exactJacobian_ ? kLooseNewtonSafety : kSafety);
    if (next.resize) hNext = habs * next.ratio;
    if (next.order != k) {
      k_ = next.order;
      sameSteps_ = 0;
    }
  }
  return std::min(hNext, control_.hMax);
}

void Ndf15::interpolate(double tq, Vec& yq) const {
  evalDifferences(y_, dif_, kLast_, (tq - t_) / hDif_, yq);
}

std::unique_ptr<Stepper> makeNdf15() { return std::make_unique<Ndf15>(); }

}  // namespace rt::ode
