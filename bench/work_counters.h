/*
 * Copies the tallies of a solve into named benchmark counters, so that the benchmarks share one
 * set of names. The values are plain, not divided by the iteration count, so pass the statistics
 * of a single solve.
 */
#pragma once
// The work counters of one solve as benchmark counters.
#include <benchmark/benchmark.h>

#include "runtime/numeric/stats.h"

namespace bench {

inline void reportWork(benchmark::State& state, const rt::Stats& s) {
  state.counters["evals"] = static_cast<double>(s.rhsEvals);
  state.counters["jacEvals"] = static_cast<double>(s.jacobianRhsEvals);
  state.counters["jacobians"] = static_cast<double>(s.jacobianEvals);
  state.counters["LU"] = static_cast<double>(s.luDecompositions);
  state.counters["steps"] = static_cast<double>(s.steps);
  state.counters["rejected"] = static_cast<double>(s.failedSteps);
}

}  // namespace bench
