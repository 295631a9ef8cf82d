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

#include "runtime/ode/backward_differences.h"
#include "runtime/ode/error_norm.h"
#include "runtime/ode/fd_jacobian.h"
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

constexpr int kMaxNewtonIterations = 4;
// The iteration stops when its remaining change is estimated below this fraction of the
// tolerance; a rate of convergence above kMaxRate counts as divergence.
constexpr double kNewtonTolerance = 0.03;
constexpr double kMaxRate = 0.9;
constexpr double kMaxGrowth = 5.0;
constexpr double kNewtonShrink = 0.3;
// Growth of the step since the Jacobian was formed beyond which it is formed again.
constexpr double kJacobianStepGrowth = 10.0;

// Step-size ratio at which an error estimate e of a formula of error order p meets the
// tolerance, with a safety factor.
double stepRatio(double e, int p, double safety) {
  if (!(e > 0.0)) return std::isnan(e) ? 0.0 : 10.0 * kMaxGrowth;
  return 1.0 / (safety * std::pow(e, 1.0 / p));
}

bool allFinite(const Vec& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

}  // namespace

Ndf15::Ndf15(int maxOrder, bool pinOrder)
    : maxOrder_(std::clamp(maxOrder, 1, kMaxOrder)), pinOrder_(pinOrder) {}

void Ndf15::start(Problem& problem, const StepControl& control, const Vec& y0, const Vec& f0) {
  problem_ = &problem;
  control_ = control;
  n_ = y0.size();
  t_ = tPrev_ = control.t0;
  y_ = y0;
  dif_.assign(kDifs, Vec(n_, 0.0));
  hNext_ = initialStep(problem, control, y0, f0, 1);
  hDif_ = control.direction * hNext_;
  for (std::size_t i = 0; i < n_; ++i) dif_[1][i] = hDif_ * f0[i];
  k_ = kLast_ = 1;
  sameSteps_ = 0;
  haveJacobian_ = jacobianCurrent_ = false;
  wantJacobian_ = true;
  luValid_ = false;
  eta_ = 1.0;
  typical_.assign(n_, control.absTol / control.relTol);
  y0_.assign(n_, 0.0);
  psi_.assign(n_, 0.0);
  d_.assign(n_, 0.0);
  yTrial_.assign(n_, 0.0);
  f_.assign(n_, 0.0);
  delta_.assign(n_, 0.0);
}

bool Ndf15::factorIterationMatrix(double h, int k) {
  const double c = h / kOrder.alpha[k];
  M_.resize(n_, n_);
  for (std::size_t i = 0; i < n_; ++i) {
    for (std::size_t j = 0; j < n_; ++j) M_(i, j) = -c * J_(i, j);
    M_(i, i) += 1.0;
  }
  ++problem_->stats.luDecompositions;
  luValid_ = lu_.factor(M_);
  luH_ = h;
  luK_ = k;
  return luValid_;
}

Ndf15::Newton Ndf15::solve(double tNew, double h, int k) {
  Problem& problem = *problem_;
  const double relTol = control_.relTol;
  const double absTol = control_.absTol;
  const double c = h / kOrder.alpha[k];
  // Changes at the level of rounding in y count as converged.
  const double roundoff = 100.0 * std::numeric_limits<double>::epsilon() / relTol;

  // A Jacobian formed at a much shorter step belongs to a fast transient that is over: past
  // it, the iteration matrix can damp the corrections so much that the iteration seems to
  // converge at once while the step drifts off the slow solution. Form a fresh one.
  if (haveJacobian_ && std::abs(h) > kJacobianStepGrowth * hJacobian_) wantJacobian_ = true;
  std::fill(d_.begin(), d_.end(), 0.0);
  double eta = std::pow(std::max(eta_, 1e-16), 0.8);
  double previous = 0.0;
  for (int it = 1; it <= kMaxNewtonIterations; ++it) {
    for (std::size_t i = 0; i < n_; ++i) yTrial_[i] = y0_[i] + d_[i];
    problem.eval(tNew, yTrial_, f_);
    if (!allFinite(f_)) return Newton::NonFinite;
    if (it == 1 && (wantJacobian_ || !haveJacobian_)) {
      fdJacobian(problem, tNew, yTrial_, f_, typical_, J_);
      hJacobian_ = std::abs(h);
      haveJacobian_ = jacobianCurrent_ = true;
      wantJacobian_ = false;
      luValid_ = false;
    }
    if (!(luValid_ && luH_ == h && luK_ == k) && !factorIterationMatrix(h, k))
      return Newton::Failed;

    for (std::size_t i = 0; i < n_; ++i) delta_[i] = c * f_[i] - psi_[i] - d_[i];
    lu_.solve(delta_);
    const double norm = errorNorm(delta_, y_, y0_, relTol, absTol);
    if (!std::isfinite(norm)) return Newton::Failed;
    for (std::size_t i = 0; i < n_; ++i) d_[i] += delta_[i];
    if (norm <= roundoff) {
      eta_ = eta;
      return Newton::Converged;
    }
    if (it > 1) {
      const double rate = norm / previous;
      if (rate >= kMaxRate) return Newton::Failed;
      eta = rate / (1.0 - rate);
      // Give up early when the remaining iterations cannot reach the goal at this rate.
      if (std::pow(rate, kMaxNewtonIterations - it) / (1.0 - rate) * norm > kNewtonTolerance)
        return Newton::Failed;
    }
    if (eta * norm <= kNewtonTolerance) {
      eta_ = eta;
      return Newton::Converged;
    }
    previous = norm;
  }
  return Newton::Failed;
}

StepStatus Ndf15::step() {
  Problem& problem = *problem_;
  const double relTol = control_.relTol;
  const double absTol = control_.absTol;
  int fails = 0;
  bool sawNonFinite = false;

  for (;;) {
    double habs = hNext_;
    bool last = false;
    const double tNew = stepTarget(t_, habs, control_, last);
    if (habs < minStep(t_))
      return sawNonFinite ? StepStatus::StepTooSmallNonFinite : StepStatus::StepTooSmall;
    const double h = last ? tNew - t_ : control_.direction * habs;
    const int k = k_;
    if (h != hDif_) {
      rescaleDifferences(dif_, k, h / hDif_);
      for (int j = k + 1; j < kDifs; ++j) std::fill(dif_[j].begin(), dif_[j].end(), 0.0);
      hDif_ = h;
      sameSteps_ = 0;
    }

    for (std::size_t i = 0; i < n_; ++i) {
      double pred = y_[i];
      double sum = 0.0;
      for (int j = 1; j <= k; ++j) {
        pred += dif_[j][i];
        sum += kOrder.gamma[j] * dif_[j][i];
      }
      y0_[i] = pred;
      psi_[i] = sum / kOrder.alpha[k];
    }

    const Newton outcome = solve(tNew, h, k);
    if (outcome != Newton::Converged) {
      ++problem.stats.failedSteps;
      if (outcome == Newton::NonFinite) {
        sawNonFinite = true;
        hNext_ = 0.5 * habs;
      } else if (!jacobianCurrent_) {
        wantJacobian_ = true;  // retry the same step with a fresh Jacobian
      } else {
        hNext_ = kNewtonShrink * habs;
      }
      continue;
    }

    for (std::size_t i = 0; i < n_; ++i) yTrial_[i] = y0_[i] + d_[i];
    const double err = kOrder.error[k] * errorNorm(d_, y_, yTrial_, relTol, absTol);
    if (!(err <= 1.0)) {
      ++problem.stats.failedSteps;
      ++fails;
      if (!std::isfinite(err)) sawNonFinite = true;
      // Shrink to the size the estimates ask for, by at least half after the first failure; a
      // lower order takes over when its estimate allows a larger step.
      double r = stepRatio(err, k + 1, 1.2);
      if (k > 1 && !pinOrder_) {
        for (std::size_t i = 0; i < n_; ++i) delta_[i] = dif_[k][i] + d_[i];
        const double errKm1 = kOrder.error[k - 1] * errorNorm(delta_, y_, yTrial_, relTol, absTol);
        const double rKm1 = stepRatio(errKm1, k, 1.3);
        if (rKm1 > r) {
          r = rKm1;
          k_ = k - 1;
        }
      }
      r = std::clamp(r, 0.1, fails == 1 ? 0.9 : 0.5);
      if (k_ != k) sameSteps_ = 0;
      hNext_ = r * habs;
      continue;
    }

    // Accept: the differences at t_{n+1}.
    for (std::size_t i = 0; i < n_; ++i) {
      dif_[k + 2][i] = d_[i] - dif_[k + 1][i];
      dif_[k + 1][i] = d_[i];
      for (int j = k; j >= 1; --j) dif_[j][i] += dif_[j + 1][i];
    }
    tPrev_ = t_;
    t_ = tNew;
    y_.swap(yTrial_);
    kLast_ = k;
    jacobianCurrent_ = false;
    ++sameSteps_;
    ++problem.stats.steps;

    // Order and size of the next step, from the error estimates of orders k - 1, k and k + 1.
    hNext_ = habs;
    if (fails == 0) {
      // Growth beyond the cap (or beyond MaxStep) cannot be taken, so it does not count in the
      // comparison: among orders that all reach the cap, the current one stays, and a higher
      // one takes over when it is more accurate.
      const double cap = std::max(1.0, std::min(kMaxGrowth, control_.hMax / habs));
      double r = std::min(stepRatio(err, k + 1, 1.2), cap);
      int kNew = k;
      if (k > 1 && !pinOrder_) {
        const double errKm1 = kOrder.error[k - 1] * errorNorm(dif_[k], y_, y_, relTol, absTol);
        const double rKm1 = std::min(stepRatio(errKm1, k, 1.3), cap);
        if (rKm1 > r) {
          r = rKm1;
          kNew = k - 1;
        }
      }
      if (k < maxOrder_ && sameSteps_ >= k + 1) {
        const double errKp1 = kOrder.error[k + 1] * errorNorm(dif_[k + 2], y_, y_, relTol, absTol);
        const double rKp1 = std::min(stepRatio(errKp1, k + 2, 1.4), cap);
        if (rKp1 > r || (rKp1 == r && kNew == k && errKp1 < err) || pinOrder_) {
          r = pinOrder_ ? std::min(r, rKp1) : rKp1;
          kNew = k + 1;
        }
      }
      // Grow only when it pays for a new iteration matrix; shrink when the next step would
      // likely fail.
      if (r >= 1.2 || r < 0.9) hNext_ = habs * std::min(r, kMaxGrowth);
      if (kNew != k) {
        k_ = kNew;
        sameSteps_ = 0;
      }
    }
    hNext_ = std::min(hNext_, control_.hMax);
    return StepStatus::Ok;
  }
}

void Ndf15::interpolate(double tq, Vec& yq) const {
  evalDifferences(y_, dif_, kLast_, (tq - t_) / hDif_, yq);
}

std::unique_ptr<Stepper> makeNdf15() { return std::make_unique<Ndf15>(); }

}  // namespace rt::ode
