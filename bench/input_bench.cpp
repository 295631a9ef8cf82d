// Reading a job's inputs: the number scan, the text-table reader, and all input files of the
// example job (settings, ".ops", parameters, states, light schedule) read into a run context.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "input/model_data.h"
#include "input/settings.h"
#include "runtime/text/number_scan.h"
#include "runtime/text/text_table.h"

namespace {

namespace fs = std::filesystem;

std::string numbersText(int n) {
  std::string text;
  for (int k = 0; k < n; ++k) text += std::to_string(0.001 * k - 3.5) + "\n";
  return text;
}

void BM_ScanReals(benchmark::State& state) {
  const std::string text = numbersText(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rt::scanReals(text));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ScanReals)->Arg(88)->Arg(100000);

// Records one per line (second argument 0) or all on one line (1): the time per record must
// not grow with the length of the line.
void BM_PerturbationRecords(benchmark::State& state) {
  const char separator = state.range(1) ? ' ' : '\n';
  std::string text;
  for (int k = 0; k < state.range(0); ++k)
    text += std::to_string(k % 88 + 1) + " " + std::to_string(k) + " " + std::to_string(k + 1) +
            " 0.5 f" + separator;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        rt::scanTextTable(text, "%d %f %f %f %c", rt::Misfit::Fail, "bench.pmpt"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PerturbationRecords)
    ->Args({10, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1});

// Output codes of a ".ops" file, one per line or all on one line.
void BM_OutputCodes(benchmark::State& state) {
  const char separator = state.range(1) ? ' ' : '\n';
  std::string text;
  for (int k = 0; k < state.range(0); ++k) text += std::to_string(k % 75 + 1) + separator;
  for (auto _ : state)
    benchmark::DoNotOptimize(rt::scanTextTable(text, "%d", rt::Misfit::Fail, "bench.ops"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OutputCodes)->Args({800000, 0})->Args({800000, 1})->Unit(benchmark::kMillisecond);

// The example job's inputs, copied afresh into a scratch directory before each read.
void BM_ExampleJobInputs(benchmark::State& state) {
  std::string tmpl = (fs::temp_directory_path() / "vemtor-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const fs::path dir = tmpl;
  const fs::path previous = fs::current_path();
  const fs::path example = fs::path(VEMTOR_EXAMPLES) / "entrained";
  fs::current_path(dir);
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& e : fs::directory_iterator(example))
      fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    vemtor::RunContext ctx;
    state.ResumeTiming();
    benchmark::DoNotOptimize(vemtor::readSettings(ctx));
    benchmark::DoNotOptimize(vemtor::readModelData(ctx, "osc"));
  }
  fs::current_path(previous);
  fs::remove_all(dir);
}
BENCHMARK(BM_ExampleJobInputs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
