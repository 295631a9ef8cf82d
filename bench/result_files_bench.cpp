// Writing the result files of a large job: 20000 rows of 21 output quantities and two light
// columns, against the same bytes formatted with snprintf("%f").
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "job/run_context.h"
#include "output/fixed_format.h"
#include "output/result_files.h"

namespace {

constexpr std::size_t kRows = 20000, kCols = 21;

// Both file benchmarks call this, and the fixed seed gives them identical numbers, so their times
// differ by the writing and not by the data.
vemtor::RunContext bigJob() {
  vemtor::RunContext ctx;
  std::mt19937_64 gen(1);
  std::uniform_real_distribution<double> value(0, 5);
  ctx.RESULTS = vemtor::Matrix(kRows, kCols);
  ctx.TIME_POINTS = vemtor::Matrix(kRows, 1);
  // Matches the two columns that LD_CYCLE gets on the next line.
  ctx.HAS_LD = 2;
  ctx.LD_CYCLE = vemtor::Matrix(kRows, 2);
  std::vector<double> row(kCols);
  // Rows count from 1 to kRows inclusive, as setRow, set and at are used throughout these
  // benchmarks.
  for (std::size_t r = 1; r <= kRows; ++r) {
    for (double& v : row) v = value(gen);
    ctx.RESULTS.setRow(r, row);
    // Times are evenly spaced: row 1 is at 0.012 and row 20000 at 240.
    ctx.TIME_POINTS.set(r, 1, 0.012 * static_cast<double>(r));
    ctx.LD_CYCLE.setRow(r, {1, 0});
  }
  return ctx;
}

// Runs in a scratch directory of its own.
struct ScratchDir {
  // The old working directory is captured before the body changes it, since the destructor has to
  // return there.
  ScratchDir() : previous(std::filesystem::current_path()) {
    // mkdtemp replaces the six X characters in place, so the path must be a writable string;
    // afterwards tmpl holds the real name.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vemtor-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir = tmpl;
    std::filesystem::current_path(dir);
  }
  ~ScratchDir() {
    // Step out first, so that the directory being deleted is no longer the current one.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path previous, dir;
};

void BM_WriteResultFiles(benchmark::State& state) {
  const vemtor::RunContext ctx = bigJob();
  // Created outside the timed loop, so making and removing the directory is not measured; each
  // iteration writes into the same place.
  ScratchDir scratch;
  for (auto _ : state) vemtor::writeResultFiles(ctx);
  // Items are numbers written: 21 results, one time and two light values make 24 per row, or
  // 480000 per iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kRows * (kCols + 3)));
}
BENCHMARK(BM_WriteResultFiles)->Unit(benchmark::kMillisecond);

// The same numbers through fprintf, for comparison.
void BM_FprintfBaseline(benchmark::State& state) {
  const vemtor::RunContext ctx = bigJob();
  ScratchDir scratch;
  for (auto _ : state) {
    // Mode "w" truncates, so each iteration writes the whole file again instead of growing it.
    std::FILE* f = std::fopen("Data.txt", "w");
    for (std::size_t r = 1; r <= kRows; ++r) {
      for (std::size_t c = 1; c <= kCols; ++c) std::fprintf(f, "%f\t", ctx.RESULTS.at(r, c));
      std::fputs("\n", f);
    }
    std::fclose(f);
  }
  // Only the results are written here, 420000 numbers per iteration, so compare items per second
  // with BM_WriteResultFiles, not the raw times.
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kRows * kCols));
}
BENCHMARK(BM_FprintfBaseline)->Unit(benchmark::kMillisecond);

// One number at a time, as the writer formats them, on values like a job's results.
template <class Format>
void formatValues(benchmark::State& state, Format format, bool spread = false) {
  // Every formatter starts from the same seed and so sees the same values, for a given `spread`.
  std::mt19937_64 gen(2);
  std::uniform_real_distribution<double> value(0, 5), exponent(-3, 2);
  std::vector<double> values(4096);
  for (double& v : values) v = value(gen);
  // Magnitudes from 10^-3 to 10^2, evenly in their logarithm, either sign.
  if (spread)
    for (double& v : values) v = (gen() % 2 ? -1 : 1) * std::pow(10.0, exponent(gen));
  char buf[vemtor::kFixed6MaxChars + 1];
  std::size_t k = 0;
  for (auto _ : state) {
    // The mask wraps the index without a division and relies on the size 4096 being a power of
    // two: k = 4096 reads values[0] again.
    char* end = format(values[k++ & 4095], buf);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FormatFixed6(benchmark::State& state) { formatValues(state, vemtor::formatFixed6); }
BENCHMARK(BM_FormatFixed6);

void BM_FormatFixed6Spread(benchmark::State& state) {
  formatValues(state, vemtor::formatFixed6, true);
}
BENCHMARK(BM_FormatFixed6Spread);

void BM_ToCharsFixed6(benchmark::State& state) {
  formatValues(state, [](double v, char* out) {
    // to_chars adds no terminator; ptr is one past the last character, the end pointer
    // formatValues expects.
    return std::to_chars(out, out + vemtor::kFixed6MaxChars, v, std::chars_format::fixed, 6).ptr;
  });
}
BENCHMARK(BM_ToCharsFixed6);

void BM_SnprintfF(benchmark::State& state) {
  formatValues(state, [](double v, char* out) {
    // snprintf returns the length without the terminator, so adding it to out gives the same kind
    // of end pointer.
    return out + std::snprintf(out, vemtor::kFixed6MaxChars, "%f", v);
  });
}
BENCHMARK(BM_SnprintfF);

}  // namespace

BENCHMARK_MAIN();
