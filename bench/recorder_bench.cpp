// Cost of the recorder over one job's rows: the example job's output list of 21 states and its
// light schedule, one row per output point at times advancing through the 240-hour schedule,
// into tables reserved as the run driver reserves them.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "example_job.h"
#include "integration/write_data.h"

namespace {

constexpr std::size_t kRows = 5000;  // about an ode15s run of the example

void recordRows(benchmark::State& state, const char* example) {
  bench::ExampleJob job = bench::prepareJob(example, 240);
  vemtor::RunContext& ctx = job.ctx;
  const vemtor::Matrix results = ctx.RESULTS, times = ctx.TIME_POINTS, light = ctx.LD_CYCLE;
  std::vector<double> y = job.y0;
  for (auto _ : state) {
    // Fresh tables each time: they grow from nothing, as a job's do.
    ctx.RESULTS = vemtor::Matrix(results);
    ctx.TIME_POINTS = vemtor::Matrix(times);
    ctx.LD_CYCLE = vemtor::Matrix(light);
    ctx.i.reset();
    ctx.NextRow.reset();
    vemtor::WriteData(ctx, 0, y, "init");
    for (std::size_t k = 1; k < kRows; ++k) {
      y[k % y.size()] += 1e-3;
      vemtor::WriteData(ctx, 240.0 * static_cast<double>(k) / kRows, y, "");
    }
    benchmark::DoNotOptimize(ctx.RESULTS.storedRow(kRows));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}

void BM_RecordRowsEntrained(benchmark::State& state) { recordRows(state, "entrained"); }
BENCHMARK(BM_RecordRowsEntrained);

}  // namespace

BENCHMARK_MAIN();
