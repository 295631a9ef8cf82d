// Cost of one model evaluation on the example job: its parameters, initial state, light
// schedule and the 21-code output list of its ".ops" file.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "job/run_context.h"
#include "model/equations.h"

namespace {

std::string examplePath(const std::string& name) {
  return std::string(VEMTOR_EXAMPLES) + "/entrained/" + name;
}

std::vector<double> numbers(const std::string& name) {
  std::ifstream in(examplePath(name));
  if (!in) throw std::runtime_error("cannot open " + examplePath(name));
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

vemtor::RunContext exampleContext() {
  vemtor::RunContext ctx;
  ctx.PARAM_VALS = numbers("Params.txt");
  std::ifstream ld(examplePath("LD.txt"));
  for (std::string line; std::getline(ld, line);) {
    std::istringstream fields(line);
    std::vector<double> row;
    for (double x; fields >> x;) row.push_back(x);
    ctx.LD_DEF.appendRow(row);
  }
  ctx.HAS_LD = static_cast<double>(ctx.LD_DEF.cols()) - 1;
  for (double code : numbers("osc.ops")) ctx.OPREQUIRED.push_back(static_cast<int>(code));
  ctx.OUTPUT.assign(ctx.OPREQUIRED.size(), 0.0);
  return ctx;
}

// The same time at every call: the schedule cursor never moves.
void BM_EquationsFixedTime(benchmark::State& state) {
  vemtor::RunContext ctx = exampleContext();
  const std::vector<double> y = numbers("States.txt");
  std::vector<double> dydt(21);
  for (auto _ : state) {
    vemtor::equations(ctx, 5.0, y, dydt);
    benchmark::DoNotOptimize(dydt.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EquationsFixedTime);

// Times advancing through the 240-hour schedule as an integrator would, crossing the switches.
void BM_EquationsTimeSweep(benchmark::State& state) {
  vemtor::RunContext ctx = exampleContext();
  const std::vector<double> y = numbers("States.txt");
  std::vector<double> dydt(21);
  double t = 0;
  for (auto _ : state) {
    vemtor::equations(ctx, t, y, dydt);
    benchmark::DoNotOptimize(dydt.data());
    benchmark::ClobberMemory();
    t += 0.05;
    if (t > 240) t = 0;
  }
}
BENCHMARK(BM_EquationsTimeSweep);

// Every output code 1 to 75 listed: the most the output refresh can cost.
void BM_EquationsAllCodes(benchmark::State& state) {
  vemtor::RunContext ctx = exampleContext();
  ctx.OPREQUIRED.clear();
  for (int c = 1; c <= 75; ++c) ctx.OPREQUIRED.push_back(c);
  ctx.OUTPUT.assign(75, 0.0);
  const std::vector<double> y = numbers("States.txt");
  std::vector<double> dydt(21);
  for (auto _ : state) {
    vemtor::equations(ctx, 5.0, y, dydt);
    benchmark::DoNotOptimize(dydt.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EquationsAllCodes);

}  // namespace

BENCHMARK_MAIN();
