// The stiff methods' work at their accuracy: "ode15s", "ode23s", "ode23t", "ode23tb" on both
// example jobs (240 h, MaxStep 1, Refine 1) at the jobs' tolerances (RelTol 1e-6, AbsTol 1e-8) and
// at loose ones (RelTol 1e-4, AbsTol 1e-7), each measured against the job's reference states
// through the method's continuous solution. Counters: the work of the solve, and the largest row
// error,
// (|y - y_ref| - 5e-7) / (AbsTol + RelTol |y_ref|) over the reference rows and states.
#include <benchmark/benchmark.h>

#include <exception>
#include <string>
#include <vector>

#include "../tests/integration/example_reference.h"
#include "work_counters.h"

namespace {

void measure(benchmark::State& state, const std::string& example, const std::string& method,
             double relTol, double absTol) {
  vemtor::testing::ExampleRun run;
  for (auto _ : state) {
    try {
      run = vemtor::testing::runExample(example, method, relTol, absTol, 1.0, 1);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
  bench::reportWork(state, run.stats);
  state.counters["rowError"] = run.maxRowError;
  state.counters["scaledError"] = run.maxScaledError;
  state.counters["worstTime"] = run.worstTime;
}

const bool registered = [] {
  struct Tolerances {
    double relTol, absTol;
    const char* label;
  };
  for (const char* example : {"entrained", "stiff"})
    for (const char* method : {"ode15s", "ode23s", "ode23t", "ode23tb"})
      for (const Tolerances& tol : {Tolerances{1e-6, 1e-8, "tol1e-6"}, {1e-4, 1e-7, "tol1e-4"}}) {
        const std::string name = std::string(method) + "/" + example + "/" + tol.label;
        benchmark::RegisterBenchmark(name.c_str(), measure, std::string(example),
                                     std::string(method), tol.relTol, tol.absTol)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
      }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
