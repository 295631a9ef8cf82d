#pragma once
// The Hill thresholds raised to their exponents, K^n, depend on the parameters alone and stay
// the same over most evaluations of a job. This memo keeps the last power of each of the
// model's eight thresholds and recomputes one only when its threshold or exponent changed
// (compared bit for bit), so the values are exactly those std::pow gives.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace vemtor {

class ThresholdPowers {
 public:
  static constexpr std::size_t kSites = 8;

  // K^n for memo site `site` (0 to kSites - 1).
  double operator()(std::size_t site, double K, double n) {
    Entry& e = entries_[site];
    const std::uint64_t k = std::bit_cast<std::uint64_t>(K);
    const std::uint64_t x = std::bit_cast<std::uint64_t>(n);
    if (!e.valid || e.base != k || e.exponent != x) {
      e.base = k;
      e.exponent = x;
      e.power = std::pow(K, n);
      e.valid = true;
    }
    return e.power;
  }

 private:
  struct Entry {
    std::uint64_t base = 0, exponent = 0;
    double power = 0;
    bool valid = false;
  };
  std::array<Entry, kSites> entries_{};
};

}  // namespace vemtor
