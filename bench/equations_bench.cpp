// Cost of one model evaluation on the example job: its parameters, initial state, light
// schedule and the 21-code output list of its ".ops" file.
#include <benchmark/benchmark.h>

#include <vector>

#include "example_job.h"
#include "model/jacobian.h"
#include "model/recorded_point.h"

namespace {

vemtor::RunContext exampleContext() { return bench::exampleContext("entrained"); }

// Two states near the example's initial one, taken in turn: like an integrator's, no two
// consecutive evaluations are at the same state (the model keeps the last state's powers).
std::vector<std::vector<double>> alternatingStates() {
  std::vector<double> y = bench::exampleInitialState("entrained");
  std::vector<double> z = y;
  for (double& v : z) v *= 1 + 1e-7;
  return {y, z};
}

// One evaluation per iteration, at the states in turn, at the time that `next` gives.
template <class NextTime>
void evaluate(benchmark::State& state, vemtor::RunContext& ctx, NextTime next) {
  const std::vector<std::vector<double>> ys = alternatingStates();
  std::vector<double> dydt(21);
  std::size_t k = 0;
  for (auto _ : state) {
    vemtor::equations(ctx, next(), ys[k ^= 1], dydt);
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

// What the recorder computes for one row, with every output code 1 to 75 listed: the most an
// output point can cost.
void BM_RecordPointAllCodes(benchmark::State& state) {
  vemtor::RunContext ctx = exampleContext();
  ctx.OPREQUIRED.clear();
  for (int c = 1; c <= 75; ++c) ctx.OPREQUIRED.push_back(c);
  ctx.OUTPUT.assign(75, 0.0);
  const std::vector<double> y = bench::exampleInitialState("entrained");
  for (auto _ : state) {
    vemtor::recordPoint(ctx, 5.0, y);
    benchmark::DoNotOptimize(ctx.OUTPUT.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RecordPointAllCodes);

// The exact Jacobian from dual numbers, at a state where nothing was evaluated just before,
// against what a forward-difference Jacobian costs: one evaluation per state and the one at
// the point, 22 in all.
void BM_ModelJacobian(benchmark::State& state) {
  vemtor::RunContext ctx = exampleContext();
  const std::vector<std::vector<double>> ys = alternatingStates();
  rt::DenseMatrix J;
  std::size_t k = 0;
  for (auto _ : state) {
    vemtor::modelJacobian(ctx, 5.0, ys[k ^= 1], J);
    benchmark::DoNotOptimize(J.a.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ModelJacobian);

// An evaluation and then the Jacobian at the same state, as the implicit methods form it (at
// an accepted point, whose derivative the step has just evaluated): the Jacobian takes the
// evaluation's powers. Less one evaluation, this is what such a Jacobian costs.
void BM_EvaluationThenJacobian(benchmark::State& state) {
  vemtor::RunContext ctx = exampleContext();
  const std::vector<std::vector<double>> ys = alternatingStates();
  std::vector<double> dydt(21);
  rt::DenseMatrix J;
  std::size_t k = 0;
  for (auto _ : state) {
    const std::vector<double>& y = ys[k ^= 1];
    vemtor::equations(ctx, 5.0, y, dydt);
    vemtor::modelJacobian(ctx, 5.0, y, J);
    benchmark::DoNotOptimize(dydt.data());
    benchmark::DoNotOptimize(J.a.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EvaluationThenJacobian);

void BM_TwentyTwoEvaluations(benchmark::State& state) {
  vemtor::RunContext ctx = exampleContext();
  std::vector<double> y = bench::exampleInitialState("entrained");
  std::vector<double> dydt(21);
  for (auto _ : state) {
    for (std::size_t j = 0; j <= 21; ++j) {
      if (j > 0) y[j - 1] *= 1 + 1e-8;
      vemtor::equations(ctx, 5.0, y, dydt);
      benchmark::DoNotOptimize(dydt.data());
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TwentyTwoEvaluations);

}  // namespace

BENCHMARK_MAIN();
