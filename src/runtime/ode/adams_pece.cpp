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

// out[i] = integral over s in [0, 1] of prod_{j=1}^{i-1} (a[j] s + b[j]), for i = 1..count.
void integrateProducts(const double* a, const double* b, int count, double* out) {
  std::array<double, kSize> poly{};  // coefficients in s, lowest degree first
  poly[0] = 1.0;
  int degree = 0;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) {
      // poly *= (a[i-1] s + b[i-1])
      ++degree;
      poly[degree] = 0.0;
      for (int m = degree; m >= 1; --m) poly[m] = poly[m] * b[i - 1] + poly[m - 1] * a[i - 1];
      poly[0] *= b[i - 1];
    }
    double integral = 0.0;
    for (int m = 0; m <= degree; ++m) integral += poly[m] / (m + 1);
    out[i] = integral;
  }
}

// phi*_i = beta_i phi_i for i = k .. 1, with the predictor's sums sum_i g_i phi*_i (sumP) and
// sum_i phi*_i (sumF) added in that order for every component.
RT_VECTOR_CLONES void predictDifferences(int k, const double* beta, const double* g,
                                         const std::array<Vec, kSize>& phi,
                                         std::array<Vec, kSize>& phiStar, Vec& sumP, Vec& sumF) {
  const std::size_t n = sumP.size();
  std::fill(sumP.begin(), sumP.end(), 0.0);
  std::fill(sumF.begin(), sumF.end(), 0.0);
  for (int i = k; i >= 1; --i) {
    const double bi = beta[i], gi = g[i];
    const double* __restrict from = phi[i].data();
    double* __restrict star = phiStar[i].data();
    double* __restrict sp = sumP.data();
    double* __restrict sf = sumF.data();
    for (std::size_t l = 0; l < n; ++l) {
      const double ps = bi * from[l];
      star[l] = ps;
      sp[l] += gi * ps;
      sf[l] += ps;
    }
  }
}

// The differences at the new point: phi_{k+1} = f_new - sumF, phi_{k+2} = phi_{k+1} minus the
// old phi_{k+1}, and phi_i = phi_{i+1} + phi*_i for i = k .. 1.
RT_VECTOR_CLONES void updateDifferences(int k, const Vec& fNew, const Vec& sumF,
                                        const std::array<Vec, kSize>& phiStar,
                                        std::array<Vec, kSize>& phi) {
  const std::size_t n = fNew.size();
  double* __restrict above = phi[k + 2].data();
  double* __restrict top = phi[k + 1].data();
  for (std::size_t l = 0; l < n; ++l) {
    const double d = fNew[l] - sumF[l];
    above[l] = d - top[l];
    top[l] = d;
  }
  for (int i = k; i >= 1; --i) {
    const double* __restrict next = phi[i + 1].data();
    const double* __restrict star = phiStar[i].data();
    double* __restrict to = phi[i].data();
    for (std::size_t l = 0; l < n; ++l) to[l] = next[l] + star[l];
  }
}

class AdamsPece final : public Stepper {
 private:
  void begin(const Vec& f0) override {
    n_ = f0.size();
    for (Vec& v : phiStar_) v.assign(n_, 0.0);
    p_.assign(n_, 0.0);
    fp_.assign(n_, 0.0);
    fsum_.assign(n_, 0.0);
    e_.assign(n_, 0.0);
    work_.assign(n_, 0.0);
    fNew_.assign(n_, 0.0);
    sumP_.assign(n_, 0.0);
    weight_.assign(n_, 0.0);
    resume(f0);
    hNext_ = startingStep(f0, 1);
  }

  // A restart discards the differences: order 1 and the start-up phase again.
  void resume(const Vec& f) override {
    for (Vec& v : phi_) v.assign(n_, 0.0);
    phi_[1] = f;
    psi_.fill(0.0);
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
    const double relTol = control_.relTol;
    const double absTol = control_.absTol;
    const double habs = trial.absh;
    const double tNew = trial.tNew;
    const double h = trial.h;
    const int k = k_;

    // Steps of one size in a row, counted up to one more than the last order.
    ns_ = habs == hOld_ ? nsOld_ : 0;
    if (ns_ <= kOld_) ++ns_;

    // Coefficients of this step.
    std::array<double, kSize> psiNew{}, alpha{}, beta{}, sigma{}, a{}, b{};
    psiNew[1] = h;
    alpha[1] = 1.0;
    beta[1] = 1.0;
    sigma[1] = 1.0;
    for (int i = 2; i <= k; ++i) {
      psiNew[i] = h + psi_[i - 1];
      alpha[i] = h / psiNew[i];
      beta[i] = beta[i - 1] * psiNew[i - 1] / psi_[i - 1];
    }
    for (int i = 1; i <= k; ++i) {
      sigma[i + 1] = i * alpha[i] * sigma[i];
      a[i] = alpha[i];
      b[i] = 1.0 - alpha[i];
    }
    integrateProducts(a.data(), b.data(), k + 1, g_.data());

    predictDifferences(k, beta.data(), g_.data(), phi_, phiStar_, sumP_, fsum_);
    for (std::size_t l = 0; l < n_; ++l) p_[l] = y_[l] + h * sumP_[l];
    // Evaluate.
    problem.eval(tNew, p_, fp_);
    for (std::size_t l = 0; l < n_; ++l) e_[l] = fp_[l] - fsum_[l];

    // Error estimates of this order and of the lower ones, all weighted by y and p.
    errorWeights(y_, p_, relTol, absTol, weight_);
    const double absH = std::abs(h);
    normE_ = weightedMaxNorm(e_, weight_);
    double err = absH * std::abs(g_[k] - g_[k + 1]) * normE_;
    if (k >= 2 && stepsTaken_ > k) err = std::max(err, jumpError(h, k, beta[k], normE_, absH));
    erk_ = absH * sigma[k + 1] * kErrorConstant[k] * normE_;
    erkm1_ = erkm2_ = 0.0;
    if (k >= 2) {
      for (std::size_t l = 0; l < n_; ++l) work_[l] = e_[l] + phiStar_[k][l];
      erkm1_ = absH * sigma[k] * kErrorConstant[k - 1] * weightedMaxNorm(work_, weight_);
    }
    if (k >= 3) {
      for (std::size_t l = 0; l < n_; ++l) work_[l] += phiStar_[k - 1][l];
      erkm2_ = absH * sigma[k - 1] * kErrorConstant[k - 2] * weightedMaxNorm(work_, weight_);
    }
    knew_ = k;
    if (k == 2 && erkm1_ <= 0.5 * erk_) knew_ = 1;
    if (k > 2 && std::max(erkm1_, erkm2_) <= erk_) knew_ = k - 1;

    if (!(err <= 1.0)) return {TrialOutcome::Ok, err};
    // Correct with order k + 1, then evaluate at the corrected value.
    const double hg = h * g_[k + 1];
    for (std::size_t l = 0; l < n_; ++l) yNew_[l] = p_[l] + hg * e_[l];
    problem.eval(tNew, yNew_, fNew_);
    if (!allFinite(fNew_)) return {TrialOutcome::NonFinite};
    return {TrialOutcome::Ok, err};
  }

  // Accept: new differences phi_i(n+1) = f_{n+1} - sum_{j<i} phi*_j(n).
  void commit(const Trial& trial) override {
    const int k = k_;
    const double h = trial.h;
    updateDifferences(k, fNew_, fsum_, phiStar_, phi_);
    for (int i = kSize - 1; i >= 2; --i) psi_[i] = h + psi_[i - 1];
    psi_[1] = h;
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
      for (std::size_t l = 0; l < n_; ++l) work_[l] = phi_[k + 2][l];
      const double erkp1 =
          absH * kErrorConstant[k + 1] * errorNorm(work_, y_, y_, control_.relTol, control_.absTol);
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
    if (phase1_ || kTarget >= erkNext * std::ldexp(1.0, kNext + 1)) {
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

  // A k+1-st difference far larger than the one of the last step means that the derivative
  // did not behave like a polynomial over the step: typically a switch in a forcing term inside
  // the step or at its end that the caller did not name as a breakpoint (steps never cross the
  // named ones). The order-k estimate then misses most of the error of the
  // extrapolated value, which is about h g_{k+1} times the jump in that difference. Smooth data
  // seldom trip this test: their differences change slowly from step to step.
  double jumpError(double h, int k, double betaK, double normE, double absH) {
    const double betaK1 = betaK * (h + psi_[k - 1]) / psi_[k];
    for (std::size_t l = 0; l < n_; ++l) work_[l] = betaK1 * phi_[k + 1][l];
    const double normOld = weightedMaxNorm(work_, weight_);
    if (!(normE > kJumpGrowth * normOld)) return 0.0;
    for (std::size_t l = 0; l < n_; ++l) work_[l] = e_[l] - betaK1 * phi_[k + 1][l];
    return absH * g_[k + 1] * weightedMaxNorm(work_, weight_);
  }

  // Integral of the polynomial that interpolates f at t_{n+1}, ..., t_{n+1-kOld}, taken from
  // t_{n+1}: the same polynomial the extrapolated corrector used.
  void interpolate(double tq, Vec& yq) const override {
    yq.resize(n_);
    const double hi = tq - t_;
    const int ki = kOld_ + 1;
    std::array<double, kSize> a{}, b{}, c{};
    for (int j = 1; j < ki; ++j) {
      a[j] = hi / psi_[j];
      b[j] = (j == 1 ? 0.0 : psi_[j - 1]) / psi_[j];
    }
    integrateProducts(a.data(), b.data(), ki, c.data());
    for (std::size_t l = 0; l < n_; ++l) {
      double s = 0.0;
      for (int i = ki; i >= 1; --i) s += c[i] * phi_[i][l];
      yq[l] = y_[l] + hi * s;
    }
  }

 private:
  std::size_t n_ = 0;
  std::array<Vec, kSize> phi_;       // phi_i(n), i = 1..k+2
  std::array<Vec, kSize> phiStar_;   // phi*_i(n) of the trial step
  std::array<double, kSize> psi_{};  // psi_i(n), exact for i <= stepsTaken_
  long stepsTaken_ = 0;
  std::array<double, kSize> g_{};
  int k_ = 1;           // order of the next step
  int kOld_ = 0;        // order of the last accepted step
  int ns_ = 0;          // steps of the trial's size in a row, the trial included
  int nsOld_ = 0;       // steps of size hOld_ in a row
  double hOld_ = 0;     // magnitude of the last accepted step
  bool phase1_ = true;  // start-up: raise the order and double the step until that stops paying
  double hCap_ = 0;     // the cap on the steps after a rejection ...
  int capSteps_ = 0;    // ... for this many accepted steps more
  // The trial's error estimates: of order k (erk_), k - 1 and k - 2, and the order they suggest.
  double normE_ = 0, erk_ = 0, erkm1_ = 0, erkm2_ = 0;
  int knew_ = 1;
  Vec p_, fp_, fsum_, e_, work_, fNew_, sumP_;
  Vec weight_;  // the trial's error weights, from y and p
};

}  // namespace

std::unique_ptr<Stepper> makeAdamsPece() { return std::make_unique<AdamsPece>(); }

}  // namespace rt::ode
