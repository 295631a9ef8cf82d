// The two example jobs (examples/entrained, examples/stiff, 240 h, RelTol 1e-6, AbsTol 1e-8,
// MaxStep 1, Refine 1) through the integration runtime with each of the seven methods, the
// model and the step recorder as in a job, without the file reading and writing. Reports the
// work counters of each solve next to its time.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "integration/write_data.h"
#include "job/run_context.h"
#include "model/equations.h"
#include "runtime/ode/integrate.h"

namespace {

std::string examplePath(const std::string& example, const std::string& name) {
  return std::string(VEMTOR_EXAMPLES) + "/" + example + "/" + name;
}

std::vector<double> numbers(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

struct Example {
  vemtor::RunContext ctx;  // as the readers and the preallocation leave it
  std::vector<double> y0;
};

Example loadExample(const std::string& example, double hours) {
  Example e;
  vemtor::RunContext& ctx = e.ctx;
  ctx.PARAM_VALS = numbers(examplePath(example, "Params.txt"));
  e.y0 = numbers(examplePath(example, "States.txt"));
  std::ifstream ld(examplePath(example, "LD.txt"));
  for (std::string line; std::getline(ld, line);) {
    std::istringstream fields(line);
    std::vector<double> row;
    for (double x; fields >> x;) row.push_back(x);
    ctx.LD_DEF.appendRow(row);
  }
  ctx.HAS_LD = static_cast<double>(ctx.LD_DEF.cols()) - 1;
  for (double code : numbers(examplePath(example, "osc.ops")))
    ctx.OPREQUIRED.push_back(static_cast<int>(code));
  const std::size_t rows = static_cast<std::size_t>(hours * 50 / 24);
  ctx.OUTPUT.assign(ctx.OPREQUIRED.size(), 0.0);
  ctx.RESULTS = vemtor::Matrix(rows, ctx.OPREQUIRED.size());
  ctx.TIME_POINTS = vemtor::Matrix(rows, 1);
  ctx.LD_CYCLE = vemtor::Matrix(rows, static_cast<std::size_t>(ctx.HAS_LD));
  return e;
}

void BM_ExampleJob(benchmark::State& state, const char* example, const char* method) {
  const double hours = 240;
  const Example prepared = loadExample(example, hours);
  if (!rt::ode::makeStepper(method)) {
    state.SkipWithError("not available");
    return;
  }
  rt::ode::Result result;
  for (auto _ : state) {
    state.PauseTiming();
    vemtor::RunContext ctx = prepared.ctx;  // fresh cursors and recorder
    state.ResumeTiming();
    rt::ode::Options options;
    options.RelTol = 1e-6;
    options.AbsTol = 1e-8;
    options.MaxStep = 1;
    options.Refine = 1;
    options.OutputFcn = [&ctx](double t, const std::vector<double>& y, const std::string& flag) {
      return vemtor::WriteData(ctx, t, y, flag);
    };
    const rt::ode::Rhs rhs = [&ctx](double t, const std::vector<double>& y,
                                    std::vector<double>& dydt) { vemtor::equations(ctx, t, y, dydt); };
    try {
      result = rt::ode::integrate(method, rhs, 0.0, hours, prepared.y0, options);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    benchmark::DoNotOptimize(result.t.data());
  }
  const rt::ode::Stats& s = result.stats;
  state.counters["rhs"] = static_cast<double>(s.rhsEvals);
  state.counters["steps"] = static_cast<double>(s.steps);
  state.counters["rejected"] = static_cast<double>(s.failedSteps);
  state.counters["jac"] = static_cast<double>(s.jacobianEvals);
  state.counters["jacRhs"] = static_cast<double>(s.jacobianRhsEvals);
  state.counters["lu"] = static_cast<double>(s.luDecompositions);
  state.counters["rows"] = static_cast<double>(result.t.size());
}

const char* const kMethods[] = {"ode45", "ode23", "ode113", "ode15s", "ode23s", "ode23t", "ode23tb"};

const bool registered = [] {
  for (const char* example : {"entrained", "stiff"})
    for (const char* method : kMethods)
      benchmark::RegisterBenchmark((std::string("ExampleJob/") + example + "/" + method).c_str(),
                                   BM_ExampleJob, example, method)
          ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
