// All seven initial-value methods on both bundled example jobs (240 h, MaxStep 1): one whole
// integration through the driver with the model as right-hand side (and its Jacobian), the
// job's step recorder as output function and the job's breakpoints (light switches), without
// the file reading and writing. At the jobs' own tolerances (RelTol 1e-6, AbsTol 1e-8) and at
// loose ones (RelTol 1e-4, AbsTol 1e-7) with Refine 1, and at the jobs' tolerances with Refine 4
// on the entrained example. Reports the work counters of each solve next to its time.
#include <benchmark/benchmark.h>

#include <exception>
#include <string>
#include <vector>

#include "example_job.h"
#include "integration/breakpoints.h"
#include "integration/write_data.h"
#include "model/jacobian.h"
#include "work_counters.h"

namespace {

constexpr double kHours = 240;

void integrateExample(benchmark::State& state, const std::string& example,
                      const std::string& method, double relTol, double absTol, int refine) {
  const bench::ExampleJob prepared = bench::prepareJob(example, kHours);
  rt::ode::Result result;
  for (auto _ : state) {
    state.PauseTiming();
    vemtor::RunContext ctx = prepared.ctx;  // fresh cursors and recorder
    state.ResumeTiming();
    rt::ode::Options options;
    options.RelTol = relTol;
    options.AbsTol = absTol;
    options.MaxStep = 1;
    options.Refine = refine;
    options.Breakpoints = vemtor::segmentBreakpoints(vemtor::jobBreakpoints(ctx), 0.0, kHours);
    options.OutputFcn = [&ctx](double t, const std::vector<double>& y, const std::string& flag) {
      return vemtor::WriteData(ctx, t, y, flag);
    };
    const rt::ode::Rhs rhs = [&ctx](double t, const std::vector<double>& y,
                                    std::vector<double>& dydt) {
      vemtor::equations(ctx, t, y, dydt);
    };
    options.Jacobian = [&ctx](double t, const std::vector<double>& y, rt::DenseMatrix& J) {
      vemtor::modelJacobian(ctx, t, y, J);
    };
    try {
      result = rt::ode::integrate(method, rhs, 0.0, kHours, prepared.y0, options);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    benchmark::DoNotOptimize(result.t.data());
  }
  const rt::ode::Stats& s = result.stats;
  bench::reportWork(state, s);
  state.counters["rows"] = static_cast<double>(result.t.size());
  state.counters["ns/eval"] =
      benchmark::Counter(static_cast<double>(s.rhsEvals) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Setting {
  double relTol, absTol;
  int refine;
  const char* label;
};

const bool registered = [] {
  const Setting job{1e-6, 1e-8, 1, "tol1e-6"}, loose{1e-4, 1e-7, 1, "tol1e-4"},
      refined{1e-6, 1e-8, 4, "tol1e-6_refine4"};
  for (const char* example : {"entrained", "stiff"})
    for (const char* method : {"ode45", "ode23", "ode113", "ode15s", "ode23s", "ode23t", "ode23tb"})
      for (const Setting& s : {job, loose, refined}) {
        if (s.refine != 1 && std::string(example) != "entrained") continue;
        const std::string name = std::string(method) + "/" + example + "/" + s.label;
        benchmark::RegisterBenchmark(name.c_str(), integrateExample, std::string(example),
                                     std::string(method), s.relTol, s.absTol, s.refine)
            ->Unit(benchmark::kMillisecond);
      }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
