#pragma once
// The choice of the next mesh from the interval residuals of a solution on the current one.
// The interval residual of the collocation solution shrinks like h^4, so an interval whose
// residual is too large is split into as many equal parts as that rate predicts (2 to 5, aiming
// at half the tolerance), and two neighbouring intervals whose residuals are both below a
// hundredth of the tolerance (so that the doubled width keeps them below a fifth of it) are
// merged. Across a jump of f the residual shrinks only like h, so an interval that reaches a
// breakpoint is instead refined geometrically towards it, down to a width that such a rate
// predicts meets half the tolerance, and a mesh point on a breakpoint is never dropped.
#include <vector>

#include "runtime/bvp/bvp_solver.h"

namespace rt::bvp {

// The next mesh and the current solution's continuous interpolant on it (f: the derivatives
// at the current mesh points).
Mesh nextMesh(const Mesh& current, const std::vector<Vec>& f, const std::vector<double>& rho,
              double relTol, const std::vector<double>& breakpoints = {});

}  // namespace rt::bvp
