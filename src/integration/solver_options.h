#pragma once
// The option sets that the run driver builds for the solve: one for the integrator methods,
// one for the limit-cycle refinement.
#include <string>
#include <variant>

#include "runtime/bvp/bvp_solver.h"
#include "runtime/ode/integrate.h"

namespace vemtor {

// Output function of the integrators: (t, y, flag) -> status (0 = continue).
using OutputFunction = rt::ode::OutputFunction;

// Boundary-condition Jacobian: (ya, yb) -> (dBCdya, dBCdyb).
using BcJacobianFunction = rt::bvp::BoundaryJacobian;

// "OutputFcn", "Refine", "MaxStep", "RelTol", "AbsTol": the integrators' own option set.
using IntegratorOptions = rt::ode::Options;

struct BoundaryValueOptions {
  BcJacobianFunction BCJacobian;
  std::string NMax;  // the setting's text, read by the refinement
};

using SolverOptions = std::variant<IntegratorOptions, BoundaryValueOptions>;

}  // namespace vemtor
