// All seven initial-value methods on both bundled example jobs (240 h, MaxStep 1, Refine 1),
// at the jobs' own tolerances (RelTol 1e-6, AbsTol 1e-8) and at loose ones (RelTol 1e-4,
// AbsTol 1e-7): time of one whole integration through the driver, with the model as
// right-hand side and an output function that receives every point, and its work counters.
#include <benchmark/benchmark.h>

#include <exception>
#include <string>

#include "../tests/integration/example_reference.h"

namespace {

void integrateExample(benchmark::State& state, const std::string& example,
                      const std::string& method, double relTol, double absTol) {
  const std::vector<double> y0 = vemtor::testing::exampleInitialState(example);
  rt::ode::Options options;
  options.RelTol = relTol;
  options.AbsTol = absTol;
  options.MaxStep = 1.0;
  options.Refine = 1;
  options.OutputFcn = [](double, const std::vector<double>&, const std::string&) { return 0; };
  rt::ode::Stats stats;
  for (auto _ : state) {
    vemtor::RunContext ctx = vemtor::testing::exampleContext(example);
    auto rhs = [&ctx](double t, const std::vector<double>& y, std::vector<double>& dydt) {
      vemtor::equations(ctx, t, y, dydt);
    };
    try {
      const rt::ode::Result r = rt::ode::integrate(method, rhs, 0.0, 240.0, y0, options);
      stats = r.stats;
      benchmark::DoNotOptimize(r.y.back().data());
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
  state.counters["evals"] = static_cast<double>(stats.rhsEvals);
  state.counters["jacEvals"] = static_cast<double>(stats.jacobianRhsEvals);
  state.counters["jacobians"] = static_cast<double>(stats.jacobianEvals);
  state.counters["LU"] = static_cast<double>(stats.luDecompositions);
  state.counters["steps"] = static_cast<double>(stats.steps);
  state.counters["rejected"] = static_cast<double>(stats.failedSteps);
}

void registerAll() {
  for (const char* example : {"entrained", "stiff"})
    for (const char* method : {"ode45", "ode23", "ode113", "ode15s", "ode23s", "ode23t", "ode23tb"})
      for (const auto& [relTol, absTol, label] :
           {std::tuple{1e-6, 1e-8, "tol1e-6"}, std::tuple{1e-4, 1e-7, "tol1e-4"}}) {
        const std::string name = std::string(method) + "/" + example + "/" + label;
        benchmark::RegisterBenchmark(name.c_str(), integrateExample, std::string(example),
                                     std::string(method), relTol, absTol)
            ->Unit(benchmark::kMillisecond);
      }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
