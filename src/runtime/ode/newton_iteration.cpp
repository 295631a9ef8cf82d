#include "runtime/ode/newton_iteration.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/linalg/lanes.h"
#include "runtime/linalg/vector_clones.h"
#include "runtime/numeric/error_norm.h"
#include "runtime/numeric/finite.h"

namespace rt::ode {

namespace {

using lanes::forLanes;
using lanes::load;
using lanes::store;

// Y = base + d.
RT_VECTOR_CLONES void iterate(const double* base, const double* d, std::size_t n, double* Y) {
  forLanes(n, [&]<class V>(std::size_t i) { store(Y + i, load<V>(base + i) + load<V>(d + i)); });
}

// delta = psi + c f - d.
RT_VECTOR_CLONES void residual(const double* psi, double c, const double* f, const double* d,
                               std::size_t n, double* delta) {
  forLanes(n, [&]<class V>(std::size_t i) {
    store(delta + i, load<V>(psi + i) + c * load<V>(f + i) - load<V>(d + i));
  });
}

// d += delta; returns the weighted maximum norm of delta (weightedMaxNorm).
RT_VECTOR_CLONES double correct(const double* delta, const double* weight, std::size_t n,
                                double* d) {
  lanes::MaxRatio norm;
  forLanes(n, [&]<class V>(std::size_t i) {
    const V di = load<V>(delta + i);
    norm.add(di, load<V>(weight + i));
    store(d + i, load<V>(d + i) + di);
  });
  return norm.value();
}

}  // namespace

// The stopping rules follow E. Hairer, G. Wanner, Solving Ordinary Differential Equations II,
// 2nd ed., Springer 1996, Sec. IV.8: with the rate theta_k = |delta_k| / |delta_{k-1}| and
// eta_k = theta_k / (1 - theta_k), the iteration has converged when eta_k |delta_k| <= kappa,
// diverges when theta_k >= 1 (here: a bound below 1), and is stopped early when
// theta_k^(kmax - k) / (1 - theta_k) |delta_k| > kappa; the carried rate is
// max(eta_old, uround)^0.8.
constexpr double kCarriedRateExponent = 0.8;
constexpr double kCarriedRateFloor = 1e-16;

void SimplifiedNewton::start(Problem& problem, const StepControl& control,
                             const NewtonSettings& settings) {
  problem_ = &problem;
  settings_ = settings;
  matrix_.start(problem, typicalMagnitude(control.relTol, control.absTol));
  rate_ = 1.0;
  cJacobian_ = 0.0;
  slow_ = false;
}

NewtonOutcome SimplifiedNewton::solve(double t, double c, const Vec& psi, const Vec& weight, Vec& d,
                                      const Vec* base) {
  const std::size_t n = d.size();
  if (cJacobian_ == 0.0) cJacobian_ = std::abs(c);
  if (!matrix_.factor(c)) return NewtonOutcome::NotConverged;
  delta_.resize(n);
  double eta = settings_.carryRate
                   ? std::pow(std::max(rate_, kCarriedRateFloor), kCarriedRateExponent)
                   : std::numeric_limits<double>::infinity();
  double previous = 0.0;
  for (int it = 1; it <= settings_.maxIterations; ++it) {
    const Vec* Y = &d;
    if (base) {
      Y_.resize(n);
      iterate(base->data(), d.data(), n, Y_.data());
      Y = &Y_;
    }
    problem_->eval(t, *Y, f_);
    if (!allFinite(f_)) return NewtonOutcome::NonFinite;
    residual(psi.data(), c, f_.data(), d.data(), n, delta_.data());
    matrix_.solve(delta_);
    // (d is unusable when the correction is not finite.)
    const double norm = correct(delta_.data(), weight.data(), n, d.data());
    if (!std::isfinite(norm)) return NewtonOutcome::NotConverged;
    if (norm <= settings_.negligible) return converged(it, eta);
    if (it > 1) {
      const double theta = norm / previous;
      if (theta >= settings_.divergentRate) return NewtonOutcome::NotConverged;
      eta = theta / (1.0 - theta);
      if (settings_.giveUpEarly &&
          std::pow(theta, settings_.maxIterations - it) / (1.0 - theta) * norm >
              settings_.tolerance)
        return NewtonOutcome::NotConverged;
    }
    if (eta * norm <= settings_.tolerance) return converged(it, eta);
    previous = norm;
  }
  return NewtonOutcome::NotConverged;
}

NewtonOutcome SimplifiedNewton::converged(int iterations, double rate) {
  rate_ = rate;
  if (settings_.slowIterations > 0 && iterations >= settings_.slowIterations && !matrix_.fresh())
    slow_ = true;
  return NewtonOutcome::Converged;
}

}  // namespace rt::ode
