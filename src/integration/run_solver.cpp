// Placeholder until the integration methods are connected.
#include "integration/run_solver.h"

#include <stdexcept>

namespace vemtor {
double runSolver(RunContext&, const std::string& ODESolver, const SolverOptions&, const Matrix&,
                 const std::vector<double>&) {
  throw std::runtime_error("No integration method is available yet (solver \"" + ODESolver +
                           "\").");
}
}  // namespace vemtor
