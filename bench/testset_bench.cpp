// All seven initial-value methods on the classic test problems (HIRES, OREGO, ROBER to 1e5 and
// 1e11, VDPOL, E5, Arenstorf, Pleiades) at RelTol 1e-4, 1e-6 and 1e-8, AbsTol = RelTol times
// the problem's scale: the accuracy of each solve in significant correct digits (scd) against
// the tight reference state at the end time, next to its work counters and its time. A method
// that is not suited to a problem (an explicit one on a very stiff problem) stops at 200,000
// steps and is reported as skipped with the reason.
#include <benchmark/benchmark.h>

#include <exception>
#include <string>
#include <utility>

#include "../tests/runtime/ode/testset_problems.h"
#include "work_counters.h"

namespace {

using rt::ode::testing::TestSetProblem;
using rt::ode::testing::TestSetRun;

constexpr std::size_t kMaxPoints = 200'000;

void solveTestProblem(benchmark::State& state, const TestSetProblem& problem,
                      const std::string& method, double relTol) {
  TestSetRun run;
  for (auto _ : state) {
    try {
      run = rt::ode::testing::runTestSet(method, problem, relTol, kMaxPoints);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    benchmark::DoNotOptimize(run.y.data());
  }
  const rt::ode::Stats& s = run.stats;
  state.counters["scd"] = run.scd;
  bench::reportWork(state, s);
}

const bool registered = [] {
  for (const TestSetProblem& p : rt::ode::testing::testSetProblems())
    for (const char* method : {"ode45", "ode23", "ode113", "ode15s", "ode23s", "ode23t", "ode23tb"})
      for (const auto& [relTol, label] :
           {std::pair{1e-4, "tol1e-4"}, std::pair{1e-6, "tol1e-6"}, std::pair{1e-8, "tol1e-8"}}) {
        const std::string name = p.name + "/" + method + "/" + label;
        benchmark::RegisterBenchmark(name.c_str(), solveTestProblem, p, std::string(method), relTol)
            ->Unit(benchmark::kMillisecond);
      }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
