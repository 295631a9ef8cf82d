// Eight model-like powers at a time (bases 1e-4 to 1e2, Hill exponents 1.5 to 4), as one model
// evaluation takes them: a loop of std::pow against the exact power, which gives the same
// bits. The batches cycle through 4096 different ones, so no branch learns the inputs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "runtime/numeric/exact_pow.h"

namespace {

constexpr std::size_t kBatch = 8, kBatches = 4096;

struct Inputs {
  Inputs() {
    std::mt19937_64 gen(5);
    std::uniform_real_distribution<double> logBase(std::log(1e-4), std::log(1e2)), exponent(1.5, 4);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::exp(logBase(gen)), n[i] = exponent(gen);
  }
  std::vector<double> x = std::vector<double>(kBatch * kBatches), n = x;
};

template <class Powers>
void run(benchmark::State& state, Powers powers) {
  const Inputs in;
  double r[kBatch];
  std::size_t b = 0, fallbacks = 0, batches = 0;
  for (auto _ : state) {
    fallbacks += powers(in.x.data() + b * kBatch, in.n.data() + b * kBatch, r);
    b = (b + 1) % kBatches;
    ++batches;
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  state.counters["fallback"] = static_cast<double>(fallbacks) / (batches * kBatch);
}

void BM_StdPowLoop(benchmark::State& state) {
  run(state, [](const double* x, const double* n, double* r) {
    for (std::size_t i = 0; i < kBatch; ++i) r[i] = std::pow(x[i], n[i]);
    return kBatch;
  });
}
BENCHMARK(BM_StdPowLoop);

void BM_ExactPowers(benchmark::State& state) {
  run(state,
      [](const double* x, const double* n, double* r) { return rt::exactPowers(x, n, r, kBatch); });
}
BENCHMARK(BM_ExactPowers);

}  // namespace

BENCHMARK_MAIN();
