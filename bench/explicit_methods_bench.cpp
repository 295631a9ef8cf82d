// "ode45" and "ode23" on the bundled example job (240 h, RelTol 1e-6, AbsTol 1e-8, MaxStep 1):
// time of one whole integration through the driver, with the model as right-hand side and an
// output function that receives every point, and its work counters.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/integration/example_reference.h"

namespace {

void integrateExample(benchmark::State& state, const std::string& example,
                      const std::string& method, int refine) {
  const std::vector<double> y0 = vemtor::testing::exampleInitialState(example);
  rt::ode::Options options;
  options.RelTol = 1e-6;
  options.AbsTol = 1e-8;
  options.MaxStep = 1.0;
  options.Refine = refine;
  long calls = 0;
  options.OutputFcn = [&calls](double, const std::vector<double>&, const std::string&) {
    ++calls;
    return 0;
  };
  rt::ode::Stats stats;
  for (auto _ : state) {
    vemtor::RunContext ctx = vemtor::testing::exampleContext(example);
    auto rhs = [&ctx](double t, const std::vector<double>& y, std::vector<double>& dydt) {
      vemtor::equations(ctx, t, y, dydt);
    };
    const rt::ode::Result r = rt::ode::integrate(method, rhs, 0.0, 240.0, y0, options);
    stats = r.stats;
    benchmark::DoNotOptimize(r.y.back().data());
  }
  state.counters["evals"] = static_cast<double>(stats.rhsEvals);
  state.counters["steps"] = static_cast<double>(stats.steps);
  state.counters["rejected"] = static_cast<double>(stats.failedSteps);
  state.counters["ns/eval"] = benchmark::Counter(
      static_cast<double>(stats.rhsEvals) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(integrateExample, ode45_entrained_refine1, "entrained", "ode45", 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(integrateExample, ode45_entrained_refine4, "entrained", "ode45", 4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(integrateExample, ode23_entrained_refine1, "entrained", "ode23", 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(integrateExample, ode23_entrained_refine4, "entrained", "ode23", 4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(integrateExample, ode45_stiff_refine1, "stiff", "ode45", 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
