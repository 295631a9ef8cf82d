#pragma once
// The option sets that the run driver builds for the solve: one for the integrator methods,
// one for the limit-cycle refinement.
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/linalg/dense_matrix.h"

namespace vemtor {

// Output function of the integrators: (t, y, flag) -> status (0 = continue).
using OutputFunction =
    std::function<int(double t, const std::vector<double>& y, const std::string& flag)>;

// Boundary-condition Jacobian: (ya, yb) -> (dBCdya, dBCdyb).
using BcJacobianFunction =
    std::function<void(const std::vector<double>& ya, const std::vector<double>& yb,
                       rt::DenseMatrix& dBCdya, rt::DenseMatrix& dBCdyb)>;

struct IntegratorOptions {
  OutputFunction OutputFcn;
  double Refine = 0;
  double MaxStep = 0;
  double RelTol = 0;
  double AbsTol = 0;
};

struct BoundaryValueOptions {
  BcJacobianFunction BCJacobian;
  std::string NMax;  // the setting's text, read by the refinement
};

using SolverOptions = std::variant<IntegratorOptions, BoundaryValueOptions>;

}  // namespace vemtor
