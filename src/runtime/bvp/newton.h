#pragma once
// Damped Newton iteration for the collocation equations on one mesh, error-oriented and affine
// invariant: a step is accepted when the simplified correction at the trial point (same
// Jacobian) is smaller than the correction itself (natural monotonicity test); otherwise the
// damping factor is cut by an estimate of the Jacobian's Lipschitz constant. The Jacobian is
// kept while full steps contract well, and formed afresh as soon as they do not.
#include <vector>

#include "runtime/bvp/bordered_abd.h"
#include "runtime/bvp/collocation.h"

namespace rt::bvp {

struct NewtonSettings {
  double relTol = 1e-3;
  double absTol = 1e-6;
  int maxIterations = 40;
  double lambdaMin = 1e-5;
};

struct NewtonReport {
  bool converged = false;
  int iterations = 0;
  int jacobianUpdates = 0;
};

// Solves the discrete equations on mesh x from the starting values y. On convergence y holds the
// solution and v the discrete equations evaluated at it. Throws std::runtime_error when the
// starting values give a derivative that is not finite or the Newton matrix is singular. `sys`
// holds the factorisations; one system serves the meshes of a solve in turn, so that its
// blocks are allocated once.
NewtonReport newtonSolve(Collocation& col, const Vec& x, std::vector<Vec>& y, CollocationValues& v,
                         const NewtonSettings& settings, BorderedAbd& sys);

}  // namespace rt::bvp
