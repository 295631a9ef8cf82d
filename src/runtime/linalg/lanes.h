#pragma once
// Lanes: kLanes doubles operated on element by element at once, in one vector register where
// the processor has one that wide (in RT_VECTOR_CLONES functions; two halves otherwise). Each
// element gets exactly what the scalar operation gives a double (IEEE arithmetic, no fused
// multiply-add), so that code written once for Lanes and for double, as forLanes runs it, keeps
// the bits of a loop over the components one by one.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace rt::lanes {

inline double abs(double v) { return std::abs(v); }
inline double max(double a, double b) { return a < b ? b : a; }
inline bool isNaN(double v) { return v != v; }
inline bool any(bool b) { return b; }
inline double largest(double v) { return v; }

#if defined(__GNUC__)
// Every function that returns Lanes is inline (or local to a file), so the calling convention
// of a 32-byte vector, which differs with and without AVX, never meets another translation unit:
// GCC's warning on that says nothing about this code, for the files that include this one
// either. (Arguments go by reference, which has one convention.)
#pragma GCC diagnostic ignored "-Wpsabi"
constexpr std::size_t kLanes = 4;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));
using LaneBits = std::int64_t __attribute__((vector_size(kLanes * sizeof(double))));
// The same at any alignment of a double, for loads and stores in place.
using UnalignedLanes = double __attribute__((vector_size(kLanes * sizeof(double)), aligned(8)));

inline Lanes abs(const Lanes& v) {
  return reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(v) & INT64_MAX);
}
// std::max: b where a < b, else a.
inline Lanes max(const Lanes& a, const Lanes& b) { return a < b ? b : a; }
inline LaneBits isNaN(const Lanes& v) { return v != v; }
// All lanes' bits of a comparison, or'ed: nonzero where some lane holds.
inline bool any(const LaneBits& m) {
  std::int64_t r = 0;
  for (std::size_t l = 0; l < kLanes; ++l) r |= m[l];
  return r != 0;
}
inline double largest(const Lanes& v) {
  double m = v[0];
  for (std::size_t l = 1; l < kLanes; ++l) m = m < v[l] ? v[l] : m;
  return m;
}
// Loads and stores of kLanes consecutive values.
template <class V>
inline V load(const double* p) {
  if constexpr (std::is_same_v<V, double>) return *p;
  else return *reinterpret_cast<const UnalignedLanes*>(p);
}
inline void store(double* p, const Lanes& v) { *reinterpret_cast<UnalignedLanes*>(p) = v; }
#else
// Without vector types, one lane.
constexpr std::size_t kLanes = 1;
using Lanes = double;
using LaneBits = bool;
template <class V>
inline V load(const double* p) {
  return *p;
}
#endif
inline void store(double* p, double v) { *p = v; }

// Calls block.template operator()<Lanes>(i) for i = 0, kLanes, ... while a whole block fits in
// n, then block.template operator()<double>(i) for each component left.
template <class Block>
inline void forLanes(std::size_t n, Block&& block) {
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) block.template operator()<Lanes>(i);
  if constexpr (kLanes > 1)
    for (; i < n; ++i) block.template operator()<double>(i);
}

// Calls block.template operator()<Lanes>(i) for i = 0, kLanes, ... while a whole block fits in
// n and, for the components left, once more for the last kLanes of them, so the components
// there are formed twice, to the same values: for blocks that write nothing they read. Fewer
// than kLanes components go one by one.
template <class Block>
[[gnu::always_inline]] inline void forOverlappingLanes(std::size_t n, Block&& block) {
  if (n < kLanes) {
    for (std::size_t i = 0; i < n; ++i) block.template operator()<double>(i);
    return;
  }
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) block.template operator()<Lanes>(i);
  if (i < n) block.template operator()<Lanes>(n - kLanes);
}

// The running maximum of ratios |e| / w (a maximum does not depend on the order of its terms),
// NaN when one of them is: lane by lane for Lanes, the lanes combined at the end. A loop over
// single components (whose compiler may vectorise it itself) keeps the maximum as the bits of
// the largest ratio: non-negative doubles order as their bit patterns do as signed integers,
// and negative ones (from a negative weight) have negative patterns that never pass the 0.0 it
// starts from, so it is the largest ratio exactly, and an integer maximum vectorises where a
// floating-point one, with its NaN rules, does not.
struct MaxRatio {
  Lanes lane{};
  LaneBits nanLane{};
  std::int64_t singleBits = 0;  // of 0.0
  std::int64_t nanSingle = 0;   // all ones once a ratio was NaN: a comparison's own vector mask
  template <class V>
  void add(const V& e, const V& w) {
    const V r = abs(e) / w;
    if constexpr (std::is_same_v<V, double>) {
      const std::int64_t bits = std::bit_cast<std::int64_t>(r);
      singleBits = bits > singleBits ? bits : singleBits;
      nanSingle |= -static_cast<std::int64_t>(r != r);
    } else {
      lane = max(lane, r);
      nanLane |= isNaN(r);
    }
  }
  double value() const {
    return nanSingle || any(nanLane) ? std::numeric_limits<double>::quiet_NaN()
                                     : max(largest(lane), std::bit_cast<double>(singleBits));
  }
};

// Whether every value added is finite: x - x is 0 for a finite x and NaN for an infinite or a
// NaN one, lane by lane for Lanes, the lanes combined at the end.
struct FiniteCheck {
  LaneBits nanLane{};
  bool nanSingle = false;
  template <class V>
  void add(const V& x) {
    if constexpr (std::is_same_v<V, double>) nanSingle |= isNaN(x - x);
    else nanLane |= isNaN(x - x);
  }
  bool all() const { return !nanSingle && !any(nanLane); }
};

}  // namespace rt::lanes
