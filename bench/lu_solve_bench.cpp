// The substitutions of LU::solve on a sparse 21-by-21 iteration matrix I - c J of the kind the
// implicit methods factor (each state acting on a few others, a cycle that spreads fill), in the
// natural order and in the fill-reducing one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "runtime/linalg/lu.h"

namespace {

rt::DenseMatrix iterationMatrix(std::size_t n, double c) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  rt::DenseMatrix W(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    W(i, i) = 1.0 + c * (1.0 + std::abs(u(rng)));
    W(i, (i + 1) % n) = -c * u(rng);
    if (i % 3 == 0) W(i, (i * 5 + 2) % n) = -3.0 * c * u(rng);
    if (i % 4 == 1) W((i * 7 + 4) % n, i) = -c * u(rng);
  }
  return W;
}

void BM_LUSolve(benchmark::State& state) {
  const std::size_t n = 21;
  rt::LU lu;
  lu.setOrdering(state.range(0) != 0);
  const rt::DenseMatrix W = iterationMatrix(n, 0.3);
  lu.factor(W);
  lu.factor(W);  // the second reuses the analysis, as the solvers' factorisations do
  std::vector<double> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = 1.0 + 0.01 * static_cast<double>(i);
  const std::vector<double> b0 = b;
  for (auto _ : state) {
    lu.solve(b);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
    if (!std::isfinite(b[0]) || std::abs(b[0]) > 1e100) b = b0;
  }
  state.counters["nonzeros"] = static_cast<double>(lu.nonzeros());
}
BENCHMARK(BM_LUSolve)
    ->ArgName("ordered")
    ->Arg(0)
    ->Arg(1)
    ->ComputeStatistics("min", [](const std::vector<double>& v) {
      return *std::min_element(v.begin(), v.end());
    });

}  // namespace

BENCHMARK_MAIN();
