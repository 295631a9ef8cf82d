#pragma once
// The Hill thresholds raised to their exponents, K^n, depend on the parameters alone and stay
// the same over most evaluations of a job. This memo keeps the last powers of a fixed list of
// (threshold, exponent) sites and recomputes them only when one of those parameters changed
// (compared bit for bit), so the values are exactly those std::pow gives.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace vemtor {

template <std::size_t Sites>
class ThresholdPowers {
 public:
  // K^n for every site i, with K = p[base[i] - 1] and n = p[exponent[i] - 1].
  const double* operator()(const double* p, const int (&base)[Sites],
                           const int (&exponent)[Sites]) {
    std::uint64_t changed = valid_ ? 0 : 1;
    for (std::size_t i = 0; i < Sites; ++i)
      changed |= (std::bit_cast<std::uint64_t>(p[base[i] - 1]) ^ base_[i]) |
                 (std::bit_cast<std::uint64_t>(p[exponent[i] - 1]) ^ exponent_[i]);
    if (changed) {
      for (std::size_t i = 0; i < Sites; ++i) {
        base_[i] = std::bit_cast<std::uint64_t>(p[base[i] - 1]);
        exponent_[i] = std::bit_cast<std::uint64_t>(p[exponent[i] - 1]);
        power_[i] = std::pow(p[base[i] - 1], p[exponent[i] - 1]);
      }
      valid_ = true;
    }
    return power_;
  }

 private:
  std::uint64_t base_[Sites]{}, exponent_[Sites]{};
  double power_[Sites]{};
  bool valid_ = false;
};

}  // namespace vemtor
