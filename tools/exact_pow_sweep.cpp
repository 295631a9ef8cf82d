// A long sweep of the exact power against std::pow, bit for bit, on random powers: bases
// log-uniform in [1e-6, 1e6], exponents uniform in [0.5, 8] (the tests run a few million; this
// runs as many as asked, on several threads). Also prints the fraction left to std::pow and,
// from the double-double values before rounding, how far past half an ulp the C library's pow
// was seen to err: the largest distance from a rounding midpoint, in ulps, of a power that
// std::pow rounded to the other side (a lower bound of its error beyond 0.5 ulp; the
// certification assumes it below 0.009 + 1.3 2^-15 |n log x| ulp).
//   exact_pow_sweep [COUNT [THREADS]]     (default 1e9 powers on 8 threads)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "runtime/numeric/exact_pow.h"

namespace {

struct Tally {
  unsigned long long powers = 0, wrong = 0, fallbacks = 0, sideMismatches = 0;
  double farthestMismatch = 0;  // ulps from the midpoint
};

void sweep(unsigned long long count, unsigned seed, Tally& t) {
  constexpr std::size_t kBatch = 4096;
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> logBase(std::log(1e-6), std::log(1e6)), exponent(0.5, 8);
  std::vector<double> x(kBatch), n(kBatch), r(kBatch), hi(kBatch), lo(kBatch);
  while (t.powers < count) {
    for (std::size_t i = 0; i < kBatch; ++i) x[i] = std::exp(logBase(gen)), n[i] = exponent(gen);
    t.fallbacks += rt::exactPowers(x.data(), n.data(), r.data(), kBatch);
    rt::exactPowersUnrounded(x.data(), n.data(), hi.data(), lo.data(), kBatch);
    for (std::size_t i = 0; i < kBatch; ++i) {
      const double want = std::pow(x[i], n[i]);
      if (std::memcmp(&want, &r[i], sizeof want) != 0 && ++t.wrong <= 5)
        std::printf("MISMATCH x %a n %a: %a, std::pow %a\n", x[i], n[i], r[i], want);
      int e = 0;
      if (std::isnan(hi[i]) || want == hi[i] || std::frexp(hi[i], &e) == 0.5) continue;
      // std::pow rounded to the other side of the midpoint that hi + lo lies |lo| from (hi is
      // not a power of two: the ulp is the same on both sides).
      const double ulp = std::nextafter(hi[i], INFINITY) - hi[i];
      const double fromMidpoint = 0.5 - std::abs(lo[i]) / ulp;
      ++t.sideMismatches;
      t.farthestMismatch = std::max(t.farthestMismatch, fromMidpoint);
    }
    t.powers += kBatch;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned long long count = argc > 1 ? std::strtod(argv[1], nullptr) : 1e9;
  const unsigned threads = argc > 2 ? std::atoi(argv[2]) : 8;
  std::vector<Tally> tallies(threads);
  std::vector<std::thread> workers;
  for (unsigned k = 0; k < threads; ++k)
    workers.emplace_back(sweep, count / threads, 1000 + k, std::ref(tallies[k]));
  for (std::thread& w : workers) w.join();
  Tally all;
  for (const Tally& t : tallies) {
    all.powers += t.powers, all.wrong += t.wrong, all.fallbacks += t.fallbacks;
    all.sideMismatches += t.sideMismatches;
    all.farthestMismatch = std::max(all.farthestMismatch, t.farthestMismatch);
  }
  std::printf("vectorised %d\npowers %llu\nnot std::pow's bits %llu\nleft to std::pow %.4f\n",
              rt::exactPowersVectorised(), all.powers, all.wrong,
              static_cast<double>(all.fallbacks) / all.powers);
  std::printf("rounded by std::pow across the midpoint %llu, the farthest %.5f ulp from it\n",
              all.sideMismatches, all.farthestMismatch);
  return all.wrong == 0 ? 0 : 1;
}
