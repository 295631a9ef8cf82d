#pragma once

namespace rt {

// Work counters of one solve.
struct Stats {
  long rhsEvals = 0;          // every evaluation of the right-hand side, those below included
  long jacobianEvals = 0;     // Jacobians formed
  long jacobianRhsEvals = 0;  // evaluations spent on forming Jacobians (and time derivatives)
  long luDecompositions = 0;
  long steps = 0;        // accepted steps
  long failedSteps = 0;  // rejected trial steps
};

}  // namespace rt
