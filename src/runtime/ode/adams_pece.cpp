// "ode113": variable-step, variable-order Adams-Bashforth-Moulton method in PECE form, orders 1
// to 12, in modified divided differences.
//
// Notation, for the step from t_n to t_{n+1} = t_n + h:
//   psi_i(n+1)  = t_{n+1} - t_{n+1-i}
//   alpha_i     = h / psi_i(n+1)
//   beta_i      = prod_{j<i} psi_j(n+1) / psi_j(n)
//   phi_i(n)    = prod_{j<i} psi_j(n) * f[t_n, ..., t_{n-i+1}]   (phi_1 = f_n)
//   phi*_i(n)   = beta_i * phi_i(n)
//   g_i         = integral over s in [0, 1] of prod_{j<i} (1 - alpha_j + alpha_j s)
// The order-k predictor is p = y_n + h sum_{i<=k} g_i phi*_i(n). With the derivative at p,
// e = f(t_{n+1}, p) - sum_{i<=k} phi*_i(n) is the k+1-st difference at the new point; the
// corrector of order k is p + h g_k e, the one of order k+1 is p + h g_{k+1} e. The step is
// accepted on the error estimate of the order-k corrector and takes the order-k+1 value (local
// extrapolation). The orders k-2, k-1 and k+1 are judged by their constant-step error
// estimates, which scale the neighbouring differences.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "runtime/linalg/vector_clones.h"
#include "runtime/numeric/error_norm.h"
#include "runtime/numeric/finite.h"
#include "runtime/ode/methods.h"

namespace rt::ode {

namespace {

constexpr int kMaxOrder = 12;
constexpr int kSize = kMaxOrder + 3;  // 1-based arrays up to index kMaxOrder + 2
// Growth of the highest difference from one step to the next that marks non-smooth data. A
// switch in a forcing term grows it by orders of magnitude; at 30 the slower growth of a step
// just outside the stability region tripped it too (a quarter of HIRES's steps were rejected).
constexpr double kJumpGrowth = 100.0;
// The step-size rule's constants (Shampine & Gordon 1975, Ch. 8): the error the next step aims
// at, relative to the tolerance, and the bounds of a cut.
constexpr double kTarget = 0.5;
constexpr double kMinCut = 0.5;
constexpr double kMaxCut = 0.9;
constexpr double kRejectionCut = 0.5;
// After a rejection the steps stay below kFailedCap times the failed step for kCapSteps
// accepted steps. Where stability, not accuracy, limits the step, the error estimate of a step
// inside the stability region is small and would let the step double right back across the
// boundary, where the growing error is caught only steps later; the cap keeps the step inside
// for a while. (Our own rule, measured on HIRES and the example jobs: longer caps hold the
// step near the boundary so long that the weakly damped error grows, 20 steps trebled the
// error on the stiff example.)
constexpr double kFailedCap = 0.9;
constexpr int kCapSteps = 8;

// |c_i|, the error constants of the constant-step Adams-Moulton formulas: the local error of
// order i is about |c_i| h^{i+1} y^{(i+1)}. The c_i follow from sum_{j=0..i} c_j / (i+1-j) = 0
// with c_0 = 1.
std::array<double, kSize> adamsMoultonErrorConstants() {
  std::array<double, kSize> c{};
  c[0] = 1.0;
  for (int i = 1; i < kSize; ++i) {
    double s = 0.0;
    for (int j = 0; j < i; ++j) s += c[j] / (i + 1 - j);
    c[i] = -s;
  }
  for (double& v : c) v = std::abs(v);
  return c;
}

const std::array<double, kSize> kErrorConstant = adamsMoultonErrorConstants();

// kPowerOfTwo[i] = 2^i, exactly.
constexpr std::array<double, kSize> kPowerOfTwo = [] {
  std::array<double, kSize> p{};
  p[0] = 1.0;
  for (int i = 1; i < kSize; ++i) p[i] = 2.0 * p[i - 1];
  return p;
}();

// The loops of a compile-time length that are to unroll completely.
#if defined(__GNUC__) && !defined(__clang__)
#define RT_UNROLL _Pragma("GCC unroll 16")
#else
#define RT_UNROLL
#endif

// Loops whose length is one of a few small counts take it as a compile-time constant:
// kernel(std::integral_constant<int, K>{}) runs for K == k, 1 <= k <= Max. The loops over the
// differences and the coefficients then unroll, and the one over the components, kLanes at a
// time (runtime/linalg/lanes.h: the same operations on each component as one by one), keeps its
// sums in registers. One jump on a table of the counts finds the kernel.
template <int Max, class Kernel>
[[gnu::always_inline]] inline void withCount(int k, Kernel&& kernel) {
  static_assert(Max <= kMaxOrder + 1);
  switch (k) {
#define RT_COUNT_CASE(K)                                              \
  case K:                                                             \
    if constexpr (K <= Max) kernel(std::integral_constant<int, K>{}); \
    break;
    RT_COUNT_CASE(1)
    RT_COUNT_CASE(2)
    RT_COUNT_CASE(3)
    RT_COUNT_CASE(4)
    RT_COUNT_CASE(5)
    RT_COUNT_CASE(6)
    RT_COUNT_CASE(7)
    RT_COUNT_CASE(8)
    RT_COUNT_CASE(9)
    RT_COUNT_CASE(10)
    RT_COUNT_CASE(11)
    RT_COUNT_CASE(12)
    RT_COUNT_CASE(13)
#undef RT_COUNT_CASE
    default:
      break;
  }
}

// beta_i phi_i. Where every beta_i of the step is exactly 1 (the last steps had the trial's
// size to the bit), `Unit` takes phi_i as it stands: the product it saves is phi_i exactly.
template <bool Unit, class V>
[[gnu::always_inline]] inline V scaled(double beta, const V& phi) {
  if constexpr (Unit) return phi;
  else return beta * phi;
}

using lanes::load;
using lanes::store;

// kernel(count, unit) with count as in withCount and unit the compile-time form of `unit`.
template <int Max, class Kernel>
[[gnu::always_inline]] inline void withCountAndUnit(int k, bool unit, Kernel&& kernel) {
  withCount<Max>(
      k, [&](auto count) __attribute__((always_inline)) {
        if (unit) kernel(count, std::true_type{});
        else kernel(count, std::false_type{});
      });
}

// out[i] = integral over s in [0, 1] of prod_{j=1}^{i-1} (a[j] s + b[j]), for i = 1..count,
// count <= kMaxOrder + 1.
RT_VECTOR_CLONES void integrateProducts(const double* a, const double* b, int count, double* out) {
  withCount<kMaxOrder + 1>(
      count, [&](auto countK) __attribute__((always_inline)) {
        constexpr int C = countK;
        double poly[C];  // coefficients in s, lowest degree first
        poly[0] = 1.0;
        RT_UNROLL
        for (int i = 1; i <= C; ++i) {
          const int degree = i - 1;
          if (i > 1) {
            // poly *= (a[i-1] s + b[i-1])
            poly[degree] = 0.0;
            RT_UNROLL
            for (int m = degree; m >= 1; --m) poly[m] = poly[m] * b[i - 1] + poly[m - 1] * a[i - 1];
            poly[0] *= b[i - 1];
          }
          double integral = 0.0;
          RT_UNROLL
          for (int m = 0; m <= degree; ++m) integral += poly[m] / (m + 1);
          out[i] = integral;
        }
      });
}

// The predictor p = y + h sum_{i=k..1} g_i phi*_i and sumF = sum_{i=k..1} phi*_i, with
// phi*_i = beta_i phi_i; both sums start at 0.0 and add the terms in that order. `unitBeta`:
// every beta_i is 1.
RT_VECTOR_CLONES void predict(int k, bool unitBeta, std::size_t n, const double* beta,
                              const double* g, const double* __restrict phi,
                              const double* __restrict y, double h, double* __restrict p,
                              double* __restrict sumF) {
  withCountAndUnit<kMaxOrder>(
      k, unitBeta, [&](auto count, auto unit) __attribute__((always_inline)) {
        lanes::forOverlappingLanes(
            n, [&]<class V>(std::size_t l) __attribute__((always_inline)) {
              V sp{}, sf{};
              for (int i = count; i >= 1; --i) {
                const V ps = scaled<unit>(beta[i], load<V>(phi + i * n + l));
                sp += g[i] * ps;
                sf += ps;
              }
              store(p + l, load<V>(y + l) + h * sp);
              store(sumF + l, sf);
            });
      });
}

// The weighted norms of a trial, with the weights of y and p: of e, the k+1-st difference at the
// new point; of e + phi*_k and e + phi*_k + phi*_{k-1}, the ones the orders k-1 and k-2 would
// leave (for k >= 2 and 3); and of beta_{k+1} phi_{k+1}, the last step's k+1-st difference.
struct TrialNorms {
  lanes::MaxRatio e, lower1, lower2, lastTop;
  lanes::FiniteCheck corrected;  // of the values of yc
};

// e = fp - sumF and the extrapolated corrector yc = p + hg e, with the norms above (lastTop from
// betaTop = beta_{k+1}).
RT_VECTOR_CLONES TrialNorms estimate(int k, bool unitBeta, std::size_t n,
                                     const double* __restrict fp, const double* __restrict sumF,
                                     const double* __restrict y, const double* __restrict p,
                                     const double* __restrict phi, const double* beta,
                                     double betaTop, double hg, double relTol, double absTol,
                                     double* __restrict yc) {
  TrialNorms norms;
  withCountAndUnit<kMaxOrder>(
      k, unitBeta, [&](auto count, auto unit) __attribute__((always_inline)) {
        constexpr int K = count;
        lanes::forOverlappingLanes(
            n, [&]<class V>(std::size_t l) __attribute__((always_inline)) {
              const V pl = load<V>(p + l);
              const V e = load<V>(fp + l) - load<V>(sumF + l);
              const V w = errorWeightOf(load<V>(y + l), pl, relTol, absTol);
              const V corrected = pl + hg * e;
              store(yc + l, corrected);
              norms.corrected.add(corrected);
              norms.e.add(e, w);
              if constexpr (K >= 2) {
                const V lower1 = e + scaled<unit>(beta[K], load<V>(phi + K * n + l));
                norms.lower1.add(lower1, w);
                if constexpr (K >= 3)
                  norms.lower2.add(
                      lower1 + scaled<unit>(beta[K - 1], load<V>(phi + (K - 1) * n + l)), w);
              }
              norms.lastTop.add(betaTop * load<V>(phi + (K + 1) * n + l), w);
            });
      });
  return norms;
}

// The differences at the new point into `next`: phi_{k+1} = fNew - sumF, phi_{k+2} = phi_{k+1}
// minus the old phi_{k+1}, and phi_i = phi_{i+1} + phi*_i for i = k .. 1. Where `weigh`,
// returns the norm of phi_{k+2} with the weights of y, the new solution.
RT_VECTOR_CLONES double updateDifferences(int k, bool unitBeta, std::size_t n,
                                          const double* __restrict fNew,
                                          const double* __restrict sumF, const double* beta,
                                          const double* __restrict phi, double* __restrict next,
                                          const double* __restrict y, bool weigh, double relTol,
                                          double absTol) {
  lanes::MaxRatio top;
  const auto rows = [&](auto count, auto unit, auto weighs) __attribute__((always_inline)) {
    constexpr int K = count;
    lanes::forOverlappingLanes(
        n, [&]<class V>(std::size_t l) __attribute__((always_inline)) {
          const V d = load<V>(fNew + l) - load<V>(sumF + l);
          const V above = d - load<V>(phi + (K + 1) * n + l);
          store(next + (K + 2) * n + l, above);
          store(next + (K + 1) * n + l, d);
          V sum = d;
          for (int i = K; i >= 1; --i) {
            sum = sum + scaled<unit>(beta[i], load<V>(phi + i * n + l));
            store(next + i * n + l, sum);
          }
          if constexpr (weighs) {
            top.add(above, lanes::max(V{} + absTol, relTol * lanes::abs(load<V>(y + l))));
          }
        });
  };
  withCountAndUnit<kMaxOrder>(
      k, unitBeta, [&](auto count, auto unit) __attribute__((always_inline)) {
        if (weigh) rows(count, unit, std::true_type{});
        else rows(count, unit, std::false_type{});
      });
  return top.value();
}

// yq = y + hi sum_{i=ki..1} c_i phi_i, the sum from 0.0 in that order.
RT_VECTOR_CLONES void interpolateDifferences(int ki, std::size_t n, const double* c,
                                             const double* __restrict phi,
                                             const double* __restrict y, double hi,
                                             double* __restrict yq) {
  withCount<kMaxOrder + 1>(
      ki, [&](auto count) __attribute__((always_inline)) {
        lanes::forOverlappingLanes(
            n, [&]<class V>(std::size_t l) __attribute__((always_inline)) {
              V s{};
              for (int i = count; i >= 1; --i) s += c[i] * load<V>(phi + i * n + l);
              store(yq + l, load<V>(y + l) + hi * s);
            });
      });
}

// The coefficients of one step for the orders up to `order` (none while it is 0): beta_i for
// i <= order, sigma_i and g_i for i <= order + 1; with the step size and the psi_i they were
// formed from.
struct StepCoefficients {
  int order = 0;
  double h = 0;
  std::array<double, kSize> psi{};
  std::array<double, kSize> beta{}, sigma{}, g{};
  bool unitBeta = false;  // beta_i == 1 exactly for every i <= order
};

class AdamsPece final : public Stepper {
 private:
  void begin(const Vec& f0) override {
    n_ = f0.size();
    phi_.assign(kSize * n_, 0.0);
    phiNext_.assign(kSize * n_, 0.0);
    p_.assign(n_, 0.0);
    fp_.assign(n_, 0.0);
    fsum_.assign(n_, 0.0);
    yCorrected_.assign(n_, 0.0);
    fNew_.assign(n_, 0.0);
    resume(f0);
    hNext_ = startingStep(f0, 1);
  }

  // A restart discards the differences: order 1 and the start-up phase again.
  void resume(const Vec& f) override {
    std::fill(phi_.begin(), phi_.end(), 0.0);
    std::copy(f.begin(), f.end(), phi_.begin() + n_);
    psi_.fill(0.0);
    coef_.order = 0;
    stepsTaken_ = 0;
    k_ = 1;
    kOld_ = 0;
    ns_ = nsOld_ = 0;
    hOld_ = 0.0;
    phase1_ = true;
    hCap_ = 0.0;
    capSteps_ = 0;
  }

  TrialResult attempt(const Trial& trial) override {
    Problem& problem = *problem_;
    const double habs = trial.absh;
    const double tNew = trial.tNew;
    const double h = trial.h;
    const int k = k_;

    // Steps of one size in a row, counted up to one more than the last order.
    ns_ = habs == hOld_ ? nsOld_ : 0;
    if (ns_ <= kOld_) ++ns_;

    const StepCoefficients& c = coefficients(h, k);
    predict(k, c.unitBeta, n_, c.beta.data(), c.g.data(), phi_.data(), y_.data(), h, p_.data(),
            fsum_.data());
    // Evaluate.
    problem.eval(tNew, p_, fp_);

    // Error estimates of this order and of the lower ones, all weighted by y and p, and the
    // corrector of order k + 1.
    const bool jump = k >= 2 && stepsTaken_ > k;
    const double betaTop = jump ? c.beta[k] * (h + psi_[k - 1]) / psi_[k] : 0.0;
    const double hg = h * c.g[k + 1];
    const TrialNorms norms =
        estimate(k, c.unitBeta, n_, fp_.data(), fsum_.data(), y_.data(), p_.data(), phi_.data(),
                 c.beta.data(), betaTop, hg, control_.relTol, control_.absTol, yCorrected_.data());
    const double absH = std::abs(h);
    normE_ = norms.e.value();
    double err = absH * std::abs(c.g[k] - c.g[k + 1]) * normE_;
    if (jump) err = std::max(err, jumpError(k, betaTop, norms.lastTop.value(), absH));
    erk_ = absH * c.sigma[k + 1] * kErrorConstant[k] * normE_;
    erkm1_ = erkm2_ = 0.0;
    if (k >= 2) erkm1_ = absH * c.sigma[k] * kErrorConstant[k - 1] * norms.lower1.value();
    if (k >= 3) erkm2_ = absH * c.sigma[k - 1] * kErrorConstant[k - 2] * norms.lower2.value();
    knew_ = k;
    if (k == 2 && erkm1_ <= 0.5 * erk_) knew_ = 1;
    if (k > 2 && std::max(erkm1_, erkm2_) <= erk_) knew_ = k - 1;

    if (!(err <= 1.0)) return {TrialOutcome::Ok, err};
    // Take the corrected value, then evaluate there.
    std::swap(yNew_, yCorrected_);
    problem.eval(tNew, yNew_, fNew_);
    if (!allFinite(fNew_) || !norms.corrected.all()) return {TrialOutcome::NonFinite};
    return {TrialOutcome::Ok, err, true};
  }

  // Accept: new differences phi_i(n+1) = f_{n+1} - sum_{j<i} phi*_j(n).
  void commit(const Trial& trial) override {
    const int k = k_;
    const double h = trial.h;
    // The estimate of order k + 1 that sizeAfterAcceptance may weigh, with the weights of the
    // new solution.
    const bool weighUp = k + 1 <= ns_;
    normUp_ = updateDifferences(k, coef_.unitBeta, n_, fNew_.data(), fsum_.data(),
                                coef_.beta.data(), phi_.data(), phiNext_.data(), y_.data(), weighUp,
                                control_.relTol, control_.absTol);
    phi_.swap(phiNext_);
    std::array<double, kSize> psiNew;
    psiNew[0] = psi_[0];
    psiNew[1] = h;
    for (int i = 2; i < kSize; ++i) psiNew[i] = h + psi_[i - 1];
    psi_ = psiNew;
    ++stepsTaken_;
    kOld_ = k;
    hOld_ = trial.absh;
    nsOld_ = ns_;
  }
  // Order and step size after an accepted step (after L. F. Shampine, M. K. Gordon, Computer
  // Solution of Ordinary Differential Equations, Freeman 1975, Ch. 8): in the start-up phase
  // the order rises and the step doubles; afterwards the order whose constant-step estimate is
  // smallest is taken, and the step doubles when the estimate allows it with room to spare
  // (kDoubleMargin), stays while it meets kTarget, and shrinks to the predicted size otherwise,
  // by a factor within [kMinCut, kMaxCut].
  double sizeAfterAcceptance(const Trial& trial, const TrialResult&, const Rejections&) override {
    const int k = kOld_;
    const double habs = trial.absh;
    const double absH = std::abs(trial.h);
    // phi_{k+2}(n+1) took phi_{k+1}(n) unscaled, which is exact when the last k + 1 steps had
    // one size, the only case in which it is used.
    double erkNext = erk_;
    int kNext = k;
    bool decided = false;
    if (knew_ == k - 1 || k == kMaxOrder) phase1_ = false;
    if (phase1_) {
      kNext = k + 1;
      erkNext = 0.0;
      decided = true;
    } else if (knew_ == k - 1) {
      kNext = k - 1;
      erkNext = erkm1_;
      decided = true;
    }
    if (!decided && k + 1 <= ns_) {
      const double erkp1 = absH * kErrorConstant[k + 1] * normUp_;
      if (k > 1) {
        if (erkm1_ <= std::min(erk_, erkp1)) {
          kNext = k - 1;
          erkNext = erkm1_;
        } else if (erkp1 < erk_ && k != kMaxOrder) {
          kNext = k + 1;
          erkNext = erkp1;
        }
      } else if (erkp1 < 0.5 * erk_) {
        kNext = 2;
        erkNext = erkp1;
      }
    }
    k_ = kNext;

    double next;
    if (phase1_ || kTarget >= erkNext * kPowerOfTwo[kNext + 1]) {
      next = 2.0 * habs;
    } else if (kTarget >= erkNext) {
      next = habs;
    } else {
      const double r = std::pow(kTarget / erkNext, 1.0 / (kNext + 1));
      next = habs * std::max(kMinCut, std::min(kMaxCut, r));
    }
    if (capSteps_ > 0) {
      --capSteps_;
      next = std::min(next, std::max(hCap_, habs));
    }
    return std::min(next, control_.hMax);
  }

  // After a rejection: halve the step; from the third rejection in a row order 1, and after
  // the fourth the step the order-k estimate predicts when that is smaller (ibid.).
  double sizeAfterRejection(const Trial& trial, const TrialResult&,
                            const Rejections& rejections) override {
    phase1_ = false;
    double shrink = kRejectionCut;
    if (rejections.count >= 3) knew_ = 1;
    if (rejections.count > 3 && std::isfinite(erk_) && kTarget < 0.25 * erk_)
      shrink = std::sqrt(kTarget / erk_);
    k_ = knew_;
    if (rejections.count == 1) hCap_ = kFailedCap * trial.absh;
    capSteps_ = kCapSteps;
    return shrink * trial.absh;
  }

  // The coefficients of a step of size h from the steps in psi_, for the orders up to k. They
  // depend on h and psi_1 .. psi_{k-1} alone, which stay the same to the bit once steps of one
  // size have repeated more often than the order; those of the last trial are then taken again.
  const StepCoefficients& coefficients(double h, int k) {
    StepCoefficients& c = coef_;
    if (c.order >= k && c.h == h &&
        std::equal(psi_.begin() + 1, psi_.begin() + k, c.psi.begin() + 1))
      return c;
    std::array<double, kSize> psiNew, alpha, b;
    psiNew[1] = h;
    alpha[1] = 1.0;
    c.beta[1] = 1.0;
    c.sigma[1] = 1.0;
    for (int i = 2; i <= k; ++i) {
      psiNew[i] = h + psi_[i - 1];
      alpha[i] = h / psiNew[i];
      c.beta[i] = c.beta[i - 1] * psiNew[i - 1] / psi_[i - 1];
    }
    for (int i = 1; i <= k; ++i) {
      c.sigma[i + 1] = i * alpha[i] * c.sigma[i];
      b[i] = 1.0 - alpha[i];
    }
    integrateProducts(alpha.data(), b.data(), k + 1, c.g.data());
    c.unitBeta = std::all_of(c.beta.begin() + 1, c.beta.begin() + k + 1,
                             [](double beta) { return beta == 1.0; });
    c.h = h;
    c.order = k;
    c.psi = psi_;
    return c;
  }

  // A k+1-st difference far larger than the one of the last step means that the derivative
  // did not behave like a polynomial over the step: typically a switch in a forcing term inside
  // the step or at its end that the caller did not name as a breakpoint (steps never cross the
  // named ones). The order-k estimate then misses most of the error of the
  // extrapolated value, which is about h g_{k+1} times the jump in that difference. Smooth data
  // seldom trip this test: their differences change slowly from step to step. normOld is the
  // norm of the last step's difference, betaTop phi_{k+1}.
  double jumpError(int k, double betaTop, double normOld, double absH) const {
    if (!(normE_ > kJumpGrowth * normOld)) return 0.0;
    const double* top = phi_.data() + (k + 1) * n_;
    lanes::MaxRatio jump;
    for (std::size_t l = 0; l < n_; ++l) {
      const double w =
          errorWeight(std::max(std::abs(y_[l]), std::abs(p_[l])), control_.relTol, control_.absTol);
      jump.add((fp_[l] - fsum_[l]) - betaTop * top[l], w);
    }
    return absH * coef_.g[k + 1] * jump.value();
  }

  // Integral of the polynomial that interpolates f at t_{n+1}, ..., t_{n+1-kOld}, taken from
  // t_{n+1}: the same polynomial the extrapolated corrector used.
  void interpolate(double tq, Vec& yq) const override {
    yq.resize(n_);
    const double hi = tq - t_;
    const int ki = kOld_ + 1;
    std::array<double, kSize> a, b, c;
    for (int j = 1; j < ki; ++j) {
      a[j] = hi / psi_[j];
      b[j] = (j == 1 ? 0.0 : psi_[j - 1]) / psi_[j];
    }
    integrateProducts(a.data(), b.data(), ki, c.data());
    interpolateDifferences(ki, n_, c.data(), phi_.data(), y_.data(), hi, yq.data());
  }

 private:
  std::size_t n_ = 0;
  Vec phi_;                          // phi_i(n) from i n_ on, i = 1..kOld_+2 (no row above is read)
  Vec phiNext_;                      // where commit forms phi_i(n+1)
  std::array<double, kSize> psi_{};  // psi_i(n), exact for i <= stepsTaken_
  long stepsTaken_ = 0;
  StepCoefficients coef_;  // the trial step's, or those of a step before it that are the same
  int k_ = 1;              // order of the next step
  int kOld_ = 0;           // order of the last accepted step
  int ns_ = 0;             // steps of the trial's size in a row, the trial included
  int nsOld_ = 0;          // steps of size hOld_ in a row
  double hOld_ = 0;        // magnitude of the last accepted step
  bool phase1_ = true;     // start-up: raise the order and double the step until that stops paying
  double hCap_ = 0;        // the cap on the steps after a rejection ...
  int capSteps_ = 0;       // ... for this many accepted steps more
  // The trial's error estimates: of order k (erk_), k - 1 and k - 2, and the order they suggest.
  double normE_ = 0, erk_ = 0, erkm1_ = 0, erkm2_ = 0;
  int knew_ = 1;
  double normUp_ = 0;  // norm of phi_{k+2}(n+1), weighted by y(n+1), where ns_ > k
  Vec p_, fp_, fsum_, yCorrected_, fNew_;
};

}  // namespace

std::unique_ptr<Stepper> makeAdamsPece() { return std::make_unique<AdamsPece>(); }

}  // namespace rt::ode
