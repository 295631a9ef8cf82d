// Cost of one model evaluation on the example job: its parameters, initial state, light
// schedule and the 21-code output list of its ".ops" file.
#include <benchmark/benchmark.h>

#include <vector>

#include "example_job.h"

namespace {

vemtor::RunContext exampleContext() { return bench::exampleContext("entrained"); }

// One evaluation per iteration, from the example's initial state, at the time that `next`
// gives.
template <class NextTime>
void evaluate(benchmark::State& state, vemtor::RunContext& ctx, NextTime next) {
  const std::vector<double> y = bench::exampleInitialState("entrained");
  std::vector<double> dydt(21);
  for (auto _ : state) {
    vemtor::equations(ctx, next(), y, dydt);
    benchmark::DoNotOptimize(dydt.data());
    benchmark::ClobberMemory();
  }
}

// The same time at every call: the schedule cursor never moves.
void BM_EquationsFixedTime(benchmark::State& state) {
  vemtor::RunContext ctx = exampleContext();
  evaluate(state, ctx, [] { return 5.0; });
}
BENCHMARK(BM_EquationsFixedTime);

// Times advancing through the 240-hour schedule as an integrator would, crossing the switches.
void BM_EquationsTimeSweep(benchmark::State& state) {
  vemtor::RunContext ctx = exampleContext();
  double t = 0;
  evaluate(state, ctx, [&t] {
    const double now = t;
    t += 0.05;
    if (t > 240) t = 0;
    return now;
  });
}
BENCHMARK(BM_EquationsTimeSweep);

// Every output code 1 to 75 listed: the most the output refresh can cost.
void BM_EquationsAllCodes(benchmark::State& state) {
  vemtor::RunContext ctx = exampleContext();
  ctx.OPREQUIRED.clear();
  for (int c = 1; c <= 75; ++c) ctx.OPREQUIRED.push_back(c);
  ctx.OUTPUT.assign(75, 0.0);
  evaluate(state, ctx, [] { return 5.0; });
}
BENCHMARK(BM_EquationsAllCodes);

}  // namespace

BENCHMARK_MAIN();
