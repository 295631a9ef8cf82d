#pragma once
#include <string>
#include <vector>

#include "integration/solver_options.h"
#include "job/run_context.h"

namespace vemtor {

// Integrates the job segment by segment with the method named `ODESolver` (or refines a limit
// cycle for "bvp4c") and returns the number of result rows filled.
double runSolver(RunContext& ctx, const std::string& ODESolver, const SolverOptions& options,
                 const Matrix& timespans, const std::vector<double>& StateValues);

}  // namespace vemtor
