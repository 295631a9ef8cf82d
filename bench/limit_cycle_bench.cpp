// Limit-cycle refinement of the entrained example: the seed is what an "ode45" job over one
// (or ten) days writes (RelTol 1e-6, AbsTol 1e-8, MaxStep 1, Refine 1, values rounded to six
// decimals as in "Data.txt"); timed is the boundary-value solve with the job's options
// (bcjac, the model Jacobian, NMax 5000, default tolerances). Counters: mesh points of the result,
// Newton iterations, Newton matrices formed, derivative evaluations (all, and those spent on
// Jacobians), the process's peak resident memory after the run, and the refined cycle against
// the job's reference states in the seed's span ("refError": the largest row error
// (|y - y_ref| - 5e-7) / (1e-6 + 1e-3 |y_ref|), 1e-3 and 1e-6 the solve's tolerances, with the
// solution between mesh points from its cubic Hermite interpolant).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/integration/example_reference.h"
#include "integration/breakpoints.h"
#include "integration/limit_cycle.h"
#include "model/jacobian.h"
#include "runtime/bvp/bvp_solver.h"
#include "runtime/bvp/collocation.h"
#include "runtime/bvp/last_warning.h"

namespace {

double asPrinted(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return std::strtod(buf, nullptr);
}

rt::bvp::Mesh odeSeed(double hours) {
  vemtor::RunContext ctx = vemtor::testing::exampleContext("entrained");
  rt::ode::Options options;
  options.RelTol = 1e-6;
  options.AbsTol = 1e-8;
  options.MaxStep = 1.0;
  options.Refine = 1;
  // The job lands on the light switches, so its seed has no crowded steps around them.
  options.Breakpoints = vemtor::segmentBreakpoints(vemtor::jobBreakpoints(ctx), 0.0, hours);
  options.OutputFcn = [](double, const std::vector<double>&, const std::string&) { return 0; };
  auto rhs = [&ctx](double t, const std::vector<double>& y, std::vector<double>& dydt) {
    vemtor::equations(ctx, t, y, dydt);
  };
  const rt::ode::Result r = rt::ode::integrate(
      "ode45", rhs, 0.0, hours, vemtor::testing::exampleInitialState("entrained"), options);
  rt::bvp::Mesh seed;
  for (std::size_t i = 0; i < r.t.size(); ++i) {
    seed.x.push_back(asPrinted(r.t[i]));
    seed.y.push_back(r.y[i]);
    for (double& v : seed.y.back()) v = asPrinted(v);
  }
  return seed;
}

double referenceError(const rt::bvp::Mesh& lc) {
  vemtor::RunContext ctx = vemtor::testing::exampleContext("entrained");
  std::vector<std::vector<double>> f(lc.x.size());
  for (std::size_t i = 0; i < lc.x.size(); ++i) vemtor::equations(ctx, lc.x[i], lc.y[i], f[i]);
  vemtor::testing::ReferenceMeasure measure("entrained", 1e-3, 1e-6, lc.x.back());
  std::size_t i = 0;
  measure.passTo(lc.x.back(), [&](double tr, std::vector<double>& yq) {
    while (i + 2 < lc.x.size() && lc.x[i + 1] < tr) ++i;
    rt::bvp::hermite(lc.x[i], lc.x[i + 1], lc.y[i], f[i], lc.y[i + 1], f[i + 1], tr, yq);
  });
  return measure.errors().maxRowError;
}

void refineExample(benchmark::State& state, double hours) {
  const rt::bvp::Mesh seed = odeSeed(hours);
  rt::bvp::Options options;
  options.NMax = 5000;
  options.BCJacobian = vemtor::bcjac;
  options.Breakpoints = vemtor::jobBreakpoints(vemtor::testing::exampleContext("entrained"));
  rt::bvp::Stats stats;
  std::string warning;
  rt::bvp::Mesh lc;
  for (auto _ : state) {
    vemtor::RunContext ctx = vemtor::testing::exampleContext("entrained");
    auto rhs = [&ctx](double t, const rt::bvp::Vec& y, rt::bvp::Vec& dydt) {
      vemtor::equations(ctx, t, y, dydt);
    };
    options.Jacobian = [&ctx](double t, const rt::bvp::Vec& y, rt::DenseMatrix& J) {
      vemtor::modelJacobian(ctx, t, y, J);
    };
    rt::setLastWarning("", "");
    lc = rt::bvp::solve(rhs, vemtor::bc, seed, options, &stats);
    warning = rt::lastWarning().identifier;
    benchmark::DoNotOptimize(lc.y.back().data());
  }
  if (!warning.empty()) state.SkipWithError(("the solve warned: " + warning).c_str());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["seedPoints"] = static_cast<double>(seed.x.size());
  state.counters["meshPoints"] = static_cast<double>(stats.meshPoints);
  state.counters["newton"] = stats.newtonIterations;
  state.counters["jacobians"] = stats.jacobianUpdates;
  state.counters["evals"] = static_cast<double>(stats.rhsEvals);
  state.counters["pointJacobians"] = static_cast<double>(stats.jacobianEvals);
  state.counters["residual"] = stats.maxResidual;
  state.counters["refError"] = referenceError(lc);
  state.counters["peakRSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK_CAPTURE(refineExample, entrained_one_day, 24.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(refineExample, entrained_ten_days, 240.0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
