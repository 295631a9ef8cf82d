/*
 * Adds the counters of one solve to the job's running totals, while the method name is simply
 * replaced by that of the latest solve.
 */
#include "integration/solve_stats.h"

namespace vemtor {

void addSolveStats(SolveStats& total, const std::string& method, const rt::Stats& s) {
  total.method = method;
  total.steps += s.steps;
  total.failedSteps += s.failedSteps;
  total.rhsEvals += s.rhsEvals;
  total.jacobians += s.jacobianEvals;
  total.luDecompositions += s.luDecompositions;
}

void addSolveStats(SolveStats& total, const rt::bvp::Stats& s) {
  total.method = "bvp4c";
  // The failed-step total is left unchanged by a refinement.
  total.steps += s.newtonIterations;
  total.rhsEvals += s.rhsEvals;
  total.jacobians += s.jacobianEvals;
  total.luDecompositions += s.jacobianUpdates;
}

}  // namespace vemtor
