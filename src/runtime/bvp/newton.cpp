#include "runtime/bvp/newton.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "runtime/control/stop_request.h"
#include "runtime/numeric/error_norm.h"

namespace rt::bvp {

namespace {

using Blocks = std::vector<Vec>;

// Scaled norms of a correction: each component relative to the size of its state over the
// mesh (at least AbsTol / RelTol).
struct Scale {
  Vec inv;  // 1 / scale per component

  Scale(const Blocks& y, double floor) : inv(y[0].size(), 0.0) {
    for (std::size_t j = 0; j < inv.size(); ++j) {
      double m = floor;
      for (const Vec& yi : y) m = std::max(m, std::abs(yi[j]));
      inv[j] = 1.0 / m;
    }
  }
  double rms(const Blocks& d) const {
    double s = 0;
    for (const Vec& di : d)
      for (std::size_t j = 0; j < di.size(); ++j) s += (di[j] * inv[j]) * (di[j] * inv[j]);
    return std::sqrt(s / double(d.size() * inv.size()));
  }
  double max(const Blocks& d) const {
    double m = 0;
    for (const Vec& di : d)
      for (std::size_t j = 0; j < di.size(); ++j) m = std::max(m, std::abs(di[j]) * inv[j]);
    return m;
  }
  // rms of a - c b
  double rmsDiff(const Blocks& a, double c, const Blocks& b) const {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
      for (std::size_t j = 0; j < inv.size(); ++j) {
        const double e = (a[i][j] - c * b[i][j]) * inv[j];
        s += e * e;
      }
    return std::sqrt(s / double(a.size() * inv.size()));
  }
};

// The Newton correction -J^{-1} F for the values v; false when it is not finite.
bool tryCorrection(const BorderedAbd& sys, const CollocationValues& v, Blocks& d) {
  Blocks r(v.phi.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    r[i] = v.phi[i];
    for (double& e : r[i]) e = -e;
  }
  Vec g = v.g;
  for (double& e : g) e = -e;
  return sys.solve(r, g, d);
}

void correction(const BorderedAbd& sys, const CollocationValues& v, Blocks& d) {
  if (!tryCorrection(sys, v, d))
    throw std::runtime_error("The collocation Jacobian is singular to working precision.");
}

void axpy(const Blocks& y, double a, const Blocks& d, Blocks& out) {
  out.resize(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) {
    out[i].resize(y[i].size());
    for (std::size_t j = 0; j < y[i].size(); ++j) out[i][j] = y[i][j] + a * d[i][j];
  }
}

}  // namespace

NewtonReport newtonSolve(Collocation& col, const Vec& x, Blocks& y, CollocationValues& v,
                         const NewtonSettings& settings, BorderedAbd& sys) {
  NewtonReport rep;
  if (!col.evaluate(x, y, v))
    throw std::runtime_error(
        "The derivative or the boundary residual is not finite at the "
        "initial guess (mesh of " +
        std::to_string(x.size()) + " points).");
  const Scale scale(y, typicalMagnitude(settings.relTol, settings.absTol));
  const double tol = 0.01 * settings.relTol;  // on the largest scaled correction

  Blocks delta, deltaBar, yTrial;
  CollocationValues vTrial;
  bool fresh = false;  // the factorisation belongs to the current iterate
  bool needJac = true;
  bool haveDelta = false;  // delta is the correction at y for the current factorisation
  double lambda = 1.0;

  while (rep.iterations < settings.maxIterations) {
    throwIfStopRequested([&] {
      return "boundary-value Newton iteration " + std::to_string(rep.iterations + 1) +
             " on a mesh of " + std::to_string(x.size()) + " points";
    });
    if (needJac) {
      col.factorJacobian(x, y, v, sys);
      ++rep.jacobianUpdates;
      fresh = true;
      needJac = false;
      haveDelta = false;
    }
    if (!haveDelta) correction(sys, v, delta);
    ++rep.iterations;
    const double nDelta = scale.rms(delta);
    if (scale.max(delta) <= tol) {
      axpy(y, 1.0, delta, yTrial);
      y.swap(yTrial);
      if (!col.evaluate(x, y, v))
        throw std::runtime_error("The derivative is not finite at the converged solution.");
      rep.converged = true;
      return rep;
    }
    bool accepted = false;
    double theta = 0, nBar = 0, wEst = 0;
    while (true) {
      axpy(y, lambda, delta, yTrial);
      bool ok = col.evaluate(x, yTrial, vTrial);
      if (ok) ok = tryCorrection(sys, vTrial, deltaBar);
      if (ok) {
        nBar = scale.rms(deltaBar);
        theta = nDelta > 0 ? nBar / nDelta : 0.0;
        // ||deltaBar - (1 - lambda) delta|| ~ omega lambda^2 ||delta||^2 / 2
        wEst = scale.rmsDiff(deltaBar, 1.0 - lambda, delta);
        if (theta <= 1.0 - lambda / 4.0) {
          accepted = true;
          break;
        }
      }
      if (!fresh) {  // an old Jacobian may be the reason: form it at y and try again
        needJac = true;
        break;
      }
      double next = lambda / 4.0;
      if (ok && wEst > 0) next = std::min(lambda / 2.0, lambda * lambda * nDelta / (2.0 * wEst));
      lambda = std::max(next, lambda / 10.0);
      if (lambda < settings.lambdaMin) return rep;
    }
    if (!accepted) {
      --rep.iterations;  // repeated with a fresh Jacobian
      continue;
    }
    y.swap(yTrial);
    std::swap(v, vTrial);
    if (lambda == 1.0 && theta <= 0.5) {
      delta.swap(deltaBar);  // the next correction, with the same factorisation
      haveDelta = true;
      fresh = false;
    } else {
      needJac = true;
    }
    // Predicted damping for the next step from the Lipschitz estimate of this one.
    if (wEst > 0 && nBar > 0)
      lambda = std::min(1.0, lambda * lambda * nDelta * nDelta / (2.0 * wEst * nBar));
    else lambda = 1.0;
    lambda = std::max(lambda, settings.lambdaMin);
  }
  return rep;
}

}  // namespace rt::bvp
