#include "runtime/numeric/exact_pow.h"

#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__) && defined(__GLIBC__)
#define RT_EXACT_POW_AVX2 1
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>

#include "runtime/numeric/exact_pow_tables.h"
#endif

namespace rt {

namespace {

std::size_t scalarPowers(const double* x, const double* n, double* r, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) r[i] = std::pow(x[i], n[i]);
  return count;
}

#ifdef RT_EXACT_POW_AVX2

// A rounding test in the manner of A. Ziv, "Fast evaluation of elementary mathematical
// functions with correctly rounded last bit", ACM TOMS 17 (1991) 410-423 (see also J.-M.
// Muller, "Elementary Functions", on the table maker's dilemma), with a margin that covers the
// C library's error besides our own.
//
// Why a kept result equals the C library's. Let v = x^n exactly and y = hi + lo the
// double-double value formed below, scaled by 2^m (exact as long as results stay normal, so
// everything here is reckoned before the scaling, where hi lies in [0.99, 2.01]).
//  - Range: 0 < x finite and normal, |n| <= kMaxExponent, |n log x| <= kMaxLog (so v is
//    normal with room to spare). Every other lane is left to std::pow.
//  - Error: |y - v| <= 2^-64 |v| there. The budget: log x to an absolute 2^-74 (relative
//    2^-67 in the subinterval of 1, where log x = log1p(r)), so n log x to
//    2^-68 with |n| <= 64; the exponential's reduction exact up to 2^-95, its polynomial and
//    sums to 2^-68 relative; the tables to 2^-92. The tests measure the error against a
//    double-double reference (2^-68.4 at worst).
//  - hi = RN(y) (the last sum is Fast2Sum), so |lo| <= u/2 with u = ulp(hi). Where hi is not
//    a power of two, both rounding midpoints hi -+ u/2 lie in hi's binade, where every double
//    is u apart, and y lies u/2 - |lo| from the nearer. The error moves v by at most
//    2^-64 |v| < 2^-11 u. So where |lo| < (1/2 - M) u, v lies more than (M - 2^-11) u from
//    both midpoints, between them: hi is v correctly rounded, and every other double lies more
//    than (1/2 + M - 2^-11) u from v.
//  - The C library states (in its source) its pow's worst error as 0.54 ulp: 0.509 ulp from
//    its exponential plus its logarithm's relative error of 1.3 2^-68, which moves the result
//    by 1.3 2^-68 |t| relative (t = n log x), less than 1.3 2^-15 |t| ulp since
//    u >= 2^-53 |v|: 0.028 ulp at |t| = 710. So it errs by less than
//    0.5 + 0.009 + 1.3 2^-15 |t| ulp, and it returns hi wherever M - 2^-11 exceeds
//    0.009 + 1.3 2^-15 |t|. The margin grows with |t| as that bound does,
//    M = 1/64 + 2^-14 |t|: M - 2^-11 exceeds the bound by 0.0061 + 0.7 2^-15 |t| ulp, two
//    thirds of the exponential's share at t = 0 and more beyond (a sweep of 10^9 powers,
//    tools/exact_pow_sweep.cpp, saw the C library err by 0.009 ulp past the half at most).
//    Where hi is a power of two (the ulp changes there) or |lo| is too large (2M of the lanes,
//    about a thirtieth of model-like ones), the lane is left to std::pow.
constexpr double kMaxExponent = 64;
constexpr double kMaxLog = 700;
constexpr double kMargin = 1.0 / 64, kMarginPerLog = 0x1p-14;

namespace tables = exact_pow_tables;

#define RT_AVX2_FMA __attribute__((target("avx2,fma")))
#define RT_AVX2_FMA_INLINE __attribute__((target("avx2,fma"), always_inline)) inline

// Eight lanes in two AVX registers. Every operation is applied to both halves in turn, so that
// the two chains of dependent operations advance side by side instead of one after the other.
struct D {
  __m256d v[2];
};
struct Q {  // 64-bit integers
  __m256i v[2];
};

#define RT_LANEWISE2(T, name, op) \
  RT_AVX2_FMA_INLINE T name(T a, T b) { return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1])}}; }
#define RT_LANEWISE3(name, op)                                         \
  RT_AVX2_FMA_INLINE D name(D a, D b, D c) {                           \
    return {{op(a.v[0], b.v[0], c.v[0]), op(a.v[1], b.v[1], c.v[1])}}; \
  }
RT_LANEWISE2(D, add, _mm256_add_pd)
RT_LANEWISE2(D, sub, _mm256_sub_pd)
RT_LANEWISE2(D, mul, _mm256_mul_pd)
RT_LANEWISE2(D, bitAnd, _mm256_and_pd)
RT_LANEWISE2(D, bitAndNot, _mm256_andnot_pd)  // ~a & b
RT_LANEWISE2(Q, addBits, _mm256_add_epi64)
RT_LANEWISE2(Q, subBits, _mm256_sub_epi64)
RT_LANEWISE2(Q, andBits, _mm256_and_si256)
RT_LANEWISE2(Q, andNotBits, _mm256_andnot_si256)
RT_LANEWISE2(Q, orBits, _mm256_or_si256)
RT_LANEWISE2(Q, greater, _mm256_cmpgt_epi64)  // signed
RT_LANEWISE2(Q, equal, _mm256_cmpeq_epi64)
RT_LANEWISE3(fma, _mm256_fmadd_pd)     // a b + c
RT_LANEWISE3(fms, _mm256_fmsub_pd)     // a b - c
RT_LANEWISE3(fnma, _mm256_fnmadd_pd)   // c - a b
RT_LANEWISE3(blend, _mm256_blendv_pd)  // c ? b : a

RT_AVX2_FMA_INLINE D splat(double v) { return {{_mm256_set1_pd(v), _mm256_set1_pd(v)}}; }
RT_AVX2_FMA_INLINE Q splatBits(std::uint64_t v) {
  const __m256i b = _mm256_set1_epi64x(static_cast<long long>(v));
  return {{b, b}};
}
RT_AVX2_FMA_INLINE D asDouble(Q v) {
  return {{_mm256_castsi256_pd(v.v[0]), _mm256_castsi256_pd(v.v[1])}};
}
RT_AVX2_FMA_INLINE Q asBits(D v) {
  return {{_mm256_castpd_si256(v.v[0]), _mm256_castpd_si256(v.v[1])}};
}
template <int bits>
RT_AVX2_FMA_INLINE Q shiftRight(Q v) {
  return {{_mm256_srli_epi64(v.v[0], bits), _mm256_srli_epi64(v.v[1], bits)}};
}
template <int bits>
RT_AVX2_FMA_INLINE Q shiftLeft(Q v) {
  return {{_mm256_slli_epi64(v.v[0], bits), _mm256_slli_epi64(v.v[1], bits)}};
}
// All bits set where a <= b (where a < b), false for NaN.
RT_AVX2_FMA_INLINE D notAbove(D a, D b) {
  return {{_mm256_cmp_pd(a.v[0], b.v[0], _CMP_LE_OQ), _mm256_cmp_pd(a.v[1], b.v[1], _CMP_LE_OQ)}};
}
RT_AVX2_FMA_INLINE D below(D a, D b) {
  return {{_mm256_cmp_pd(a.v[0], b.v[0], _CMP_LT_OQ), _mm256_cmp_pd(a.v[1], b.v[1], _CMP_LT_OQ)}};
}
RT_AVX2_FMA_INLINE D absolute(D v) { return bitAndNot(splat(-0.0), v); }
// The two doubles of entry entryOf(l) of a table of 16-byte entries for each lane l: one
// 16-byte load per lane, then the halves sorted into two registers. (On some processors the
// gather instruction, two of which this replaces, is microcoded and slow.)
struct Pair {
  D first, second;
};
template <class Entry>
RT_AVX2_FMA_INLINE Pair lookUp(const Entry* table, const long long (&entryOf)[8]) {
  static_assert(sizeof(Entry) == 16 && alignof(Entry) == 16);
  const double* base = reinterpret_cast<const double*>(table);
  const auto entry = [&](int l) { return _mm_load_pd(base + 2 * entryOf[l]); };
  Pair p;
  for (int h = 0; h < 2; ++h) {
    const __m256d e02 =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(entry(4 * h)), entry(4 * h + 2), 1);
    const __m256d e13 =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(entry(4 * h + 1)), entry(4 * h + 3), 1);
    p.first.v[h] = _mm256_unpacklo_pd(e02, e13);
    p.second.v[h] = _mm256_unpackhi_pd(e02, e13);
  }
  return p;
}
// The lanes of index, for lookUp.
struct Lanes {
  long long l[8];
};
RT_AVX2_FMA_INLINE Lanes lanes(Q index) {
  Lanes out;
  for (int h = 0; h < 2; ++h) {
    const __m128i low = _mm256_castsi256_si128(index.v[h]);
    const __m128i high = _mm256_extracti128_si256(index.v[h], 1);
    out.l[4 * h] = _mm_cvtsi128_si64(low);
    out.l[4 * h + 1] = _mm_extract_epi64(low, 1);
    out.l[4 * h + 2] = _mm_cvtsi128_si64(high);
    out.l[4 * h + 3] = _mm_extract_epi64(high, 1);
  }
  return out;
}
RT_AVX2_FMA_INLINE D load(const double* p) {
  return {{_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4)}};
}
RT_AVX2_FMA_INLINE void store(double* p, D v) {
  _mm256_storeu_pd(p, v.v[0]);
  _mm256_storeu_pd(p + 4, v.v[1]);
}
// Bit l set where lane l has its sign bit set.
RT_AVX2_FMA_INLINE unsigned signBits(D v) {
  return static_cast<unsigned>(_mm256_movemask_pd(v.v[0]) | _mm256_movemask_pd(v.v[1]) << 4);
}

// Fast2Sum (Dekker): s + e = a + b exactly, s = RN(a + b), when |a| >= |b| or a = 0.
struct Sum {
  D s, e;
};
RT_AVX2_FMA_INLINE Sum fastTwoSum(D a, D b) {
  const D s = add(a, b);
  return {s, sub(b, sub(s, a))};
}

// The polynomials are evaluated by Estrin's scheme (pairs c[i] + c[i+1] r, then pairs of those
// with r^2 and r^4; Knuth, TAOCP vol. 2, 4.6.4), a shorter chain of dependent operations than
// Horner's.
RT_AVX2_FMA_INLINE D pair(double c0, double c1, D r) { return fma(splat(c1), r, splat(c0)); }

// (log1p(r) - r + r^2/2) / r^3 = 1/3 - r/4 + ... - r^7/10: |r| <= 0.0068 here, so the next
// term, r^11/11, is below 2^-82 (Mercator's series). r2 = r^2.
RT_AVX2_FMA_INLINE D log1pTail(D r, D r2) {
  const D r4 = mul(r2, r2);
  const D low = fma(pair(1.0 / 5, -1.0 / 6, r), r2, pair(1.0 / 3, -1.0 / 4, r));
  const D high = fma(pair(1.0 / 9, -1.0 / 10, r), r2, pair(1.0 / 7, -1.0 / 8, r));
  return fma(high, r4, low);
}

// (exp(s) - 1 - s) / s^2 = 1/2 + s/6 + ... + s^5/5040: |s| < 0.00272, the next term below
// 2^-83 (Taylor's series). s2 = s^2.
RT_AVX2_FMA_INLINE D expm1Tail(D s, D s2) {
  const D s4 = mul(s2, s2);
  const D low = fma(pair(1.0 / 24, 1.0 / 120, s), s2, pair(1.0 / 2, 1.0 / 6, s));
  return fma(pair(1.0 / 720, 1.0 / 5040, s), s4, low);
}

// x^n before its rounding and scaling: 2^m (hi + lo), m in the upper bits of `scale`, which
// added to hi's bits scales it; `inRange` marks the lanes whose inputs the error bound covers,
// and hi is kept where |lo| < loLimit ulp(hi) 2^52 (below).
struct Unrounded {
  D hi, lo;
  Q scale;
  D inRange, loLimit;
};

RT_AVX2_FMA_INLINE Unrounded powerOf(const double* xs, const double* ns) {
  const D x = load(xs), n = load(ns);
  const D one = splat(1.0);
  const Q ix = asBits(x);
  // Positive, normal and finite: 0x0010... <= bits < 0x7ff0... as signed integers.
  const Q xInRange = andBits(greater(ix, splatBits(0x000fffffffffffff)),
                             greater(splatBits(0x7ff0000000000000), ix));
  D inRange = bitAnd(asDouble(xInRange), notAbove(absolute(n), splat(kMaxExponent)));

  // --- log x = k log 2 - log c + log1p(r) in double-double (exact_pow_tables.h).
  // u's upper 12 bits are k + 1023 and the 7 below them the subinterval.
  const Q u = addBits(ix, splatBits(tables::kLogOffset));
  const Q biasedK = shiftRight<52>(u);
  const D k = sub(asDouble(orBits(biasedK, splatBits(0x4330000000000000))), splat(0x1p52 + 1023));
  const D z = asDouble(addBits(subBits(ix, shiftLeft<52>(biasedK)), splatBits(tables::kOneBits)));
  // The subinterval numbers, formed from the bits of x in general-purpose registers, where
  // the table reads need them, rather than moved out of the vector registers.
  Lanes subinterval;
  for (int l = 0; l < 8; ++l)
    subinterval.l[l] = static_cast<long long>(
        ((std::bit_cast<std::uint64_t>(xs[l]) + tables::kLogOffset) >> (52 - tables::kLogBits)) &
        (tables::kLogSize - 1));
  const Pair logEntry = lookUp(tables::kLog.data(), subinterval.l);
  const D cAndLo = logEntry.first, minusLogHi = logEntry.second;
  // Unpacked as logReciprocalOf and minusLogLoOf do; cAndLo - c is exact.
  const D c = bitAnd(cAndLo, asDouble(splatBits(tables::kLogCBits)));
  const D minusLogLo = fms(sub(cAndLo, c), splat(1 / tables::kLogLoScale),
                           splat(tables::kLogLoBias / tables::kLogLoScale));
  const D rh = fms(z, c, one);  // r = z c - 1, exact (exact_pow_tables.h)
  const D sq = mul(rh, rh);
  const D sqLo = fms(rh, rh, sq);  // rh^2 = sq + sqLo
  const D halfSq = mul(splat(-0.5), sq);
  const D tail = mul(mul(rh, sq), log1pTail(rh, sq));
  const D kh = mul(k, splat(tables::kLn2Short));  // exact
  // The large parts one after the other, k log 2 (its upper half) - log c, rh and -rh^2/2; the
  // small ones, the tail last. The tables' tests check the conditions of Fast2Sum: |log c| <
  // log 2 - 0.3, and outside the subinterval of 1 (where k log 2 - log c = 0) |log c| exceeds
  // every |r| of its subinterval; rh^2/2 lies far below |log x|.
  const Sum s1 = fastTwoSum(kh, minusLogHi);
  const Sum s2 = fastTwoSum(s1.s, rh);
  const Sum s3 = fastTwoSum(s2.s, halfSq);
  const D small = add(
      add(fma(k, splat(tables::kLn2ShortLo), minusLogLo), add(s1.e, fma(splat(-0.5), sqLo, s2.e))),
      s3.e);
  const Sum logX = fastTwoSum(s3.s, add(small, tail));  // the tail is below rh^3/2

  // --- exp t: K = 128 m + j, an integer near t 128 / log 2, from the low bits of a shifted sum.
  // K comes from a first value of t, n (k log 2 - log c + rh - rh^2/2), which misses t by less
  // than 0.00001, so that the table is read while the logarithm is finished; then
  // s = t - K log 2 / 128 has |s| <= log 2 / 256 + 0.00001 < 0.00272.
  const D tFirst = mul(n, s3.s);
  const D shifted = fma(tFirst, splat(tables::kExpSize / tables::kLn2.hi), splat(0x1.8p52));
  const Q kBits = asBits(shifted);
  const D kExp = sub(shifted, splat(0x1.8p52));
  const Q j = andBits(kBits, splatBits(tables::kExpSize - 1));
  const Pair expEntry = lookUp(tables::kExp.data(), lanes(j).l);
  const D tHi = expEntry.first, tLo = expEntry.second;

  // --- t = n log x = th + tl.
  const D th = mul(n, logX.s);
  const D tl = fma(n, logX.e, fms(n, logX.s, th));
  const D absTh = absolute(th);
  inRange = bitAnd(inRange, notAbove(absTh, splat(kMaxLog)));

  // s = sh + sl: th - K step is exact (a multiple of 2^-61 below 2^-8: at most 53 bits), the
  // rest lies below 2^-43.
  const double step = tables::kLn2.hi / tables::kExpSize;  // exact: a power of two apart
  const double stepLo = tables::kLn2.lo / tables::kExpSize;
  const D sh = fnma(kExp, splat(step), th);
  const D sl = fnma(kExp, splat(stepLo), tl);
  const D shSq = mul(sh, sh);
  const D q = mul(shSq, expm1Tail(sh, shSq));  // exp(sh) - 1 - sh
  // exp(s) - 1 = sh + q + sl exp(sh) + O(sl^2), so T exp(s) = tHi + tHi sh + rest with
  // rest = (tHi + tHi sl + tLo) q + (tHi sl + tLo)(1 + sh) + (tHi sh - prod) + O(2^-72): one
  // operation after q; prod = RN(tHi sh), its error exact.
  const D prod = mul(tHi, sh);
  const D prodLo = fms(tHi, sh, prod);
  const D small2 = add(mul(tHi, sl), tLo);
  const D rest = fma(add(tHi, small2), q, fma(small2, sh, add(small2, prodLo)));
  const Sum a = fastTwoSum(tHi, prod);
  const Sum y = fastTwoSum(a.s, add(a.e, rest));
  // 2^m in the exponent field: (K - j) 2^45 = m 2^52 (the shift's own bits fall off the top).
  const Q scale =
      shiftLeft<52 - tables::kExpBits>(andNotBits(splatBits(tables::kExpSize - 1), kBits));
  // (1/2 - M) 2^-52 with the margin M above.
  const D loLimit = fnma(absTh, splat(kMarginPerLog * 0x1p-52), splat((0.5 - kMargin) * 0x1p-52));
  return {y.s, y.e, scale, inRange, loLimit};
}

// The lanes of p that are certified (see above), as bits of a mask.
RT_AVX2_FMA_INLINE int certified(const Unrounded& p) {
  const Q hb = asBits(p.hi);
  const D binade = asDouble(andBits(hb, splatBits(0x7ff0000000000000)));
  const D limit = mul(binade, p.loLimit);
  const D farFromMidpoint = below(absolute(p.lo), limit);
  const Q powerOfTwo = equal(andBits(hb, splatBits(0x000fffffffffffff)), splatBits(0));
  const D ok = bitAndNot(asDouble(powerOfTwo), bitAnd(p.inRange, farFromMidpoint));
  return signBits(ok);
}

// r[0..7] = the rounded results of x[0..7]^n[0..7]; returns the certified lanes as mask bits.
RT_AVX2_FMA_INLINE unsigned eightCertified(const double* x, const double* n, double* r) {
  const Unrounded p = powerOf(x, n);
  store(r, asDouble(addBits(asBits(p.hi), p.scale)));
  return certified(p);
}

// r[l] = std::pow(x[l], n[l]) for the lanes l marked in `lanes`; returns how many.
__attribute__((noinline, cold)) std::size_t leaveToStdPow(const double* x, const double* n,
                                                          double* r, unsigned lanes) {
  std::size_t count = 0;  // counted here: without the popcnt instruction a popcount is a call
  for (; lanes != 0; lanes &= lanes - 1, ++count) {
    const int l = __builtin_ctz(lanes);
    r[l] = std::pow(x[l], n[l]);
  }
  return count;
}

// The last lanes < 8 of a batch, padded with 1^1 to eight.
struct LastEight {
  LastEight(const double* xs, const double* ns, std::size_t lanes) {
    for (std::size_t l = 0; l < lanes; ++l) {
      x[l] = xs[l];
      n[l] = ns[l];
    }
  }
  double x[8] = {1, 1, 1, 1, 1, 1, 1, 1}, n[8] = {1, 1, 1, 1, 1, 1, 1, 1};
};

// All eight lanes before any is left to std::pow: nothing that depends on the outcome of one
// stands before another.
RT_AVX2_FMA std::size_t vectorPowers(const double* x, const double* n, double* r,
                                     std::size_t count) {
  std::size_t fallbacks = 0, i = 0;
  for (; i + 8 <= count; i += 8) {
    const unsigned ok = eightCertified(x + i, n + i, r + i);
    if (ok != 0xff) [[unlikely]]
      fallbacks += leaveToStdPow(x + i, n + i, r + i, ~ok & 0xff);
  }
  if (i < count) {
    const LastEight last(x + i, n + i, count - i);
    double out[8];
    const unsigned ok = eightCertified(last.x, last.n, out);
    for (std::size_t l = 0; i + l < count; ++l) r[i + l] = out[l];
    fallbacks += leaveToStdPow(x + i, n + i, r + i, ~ok & ((1u << (count - i)) - 1));
  }
  return fallbacks;
}

// hi + lo = 2^m (p.hi + p.lo) for eight lanes, NaN in hi where the inputs lie outside the range.
RT_AVX2_FMA void storeUnrounded(const double* x, const double* n, double* hi, double* lo) {
  const Unrounded p = powerOf(x, n);
  // 2^m as a double: the scale added to the bits of 1.
  const D scale = asDouble(addBits(p.scale, splatBits(tables::kOneBits)));
  store(hi, blend(splat(std::numeric_limits<double>::quiet_NaN()), mul(p.hi, scale), p.inRange));
  store(lo, mul(p.lo, scale));
}

bool cpuHasAvx2Fma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

#endif

using Kernel = std::size_t (*)(const double*, const double*, double*, std::size_t);

#ifdef RT_EXACT_POW_AVX2
std::size_t chooseKernel(const double* x, const double* n, double* r, std::size_t count);

// The kernel, chosen on the first call by what the processor can run. Constant-initialised, so
// that it is there before any static constructor runs; a call through it is one indirect jump,
// where a guarded local static made every call save and restore registers for its first one.
std::atomic<Kernel> chosen{chooseKernel};

__attribute__((noinline, cold)) Kernel kernel() {
  Kernel k = chosen.load(std::memory_order_relaxed);
  if (k == chooseKernel) {
    k = cpuHasAvx2Fma() ? vectorPowers : scalarPowers;
    chosen.store(k, std::memory_order_relaxed);
  }
  return k;
}

std::size_t chooseKernel(const double* x, const double* n, double* r, std::size_t count) {
  return kernel()(x, n, r, count);
}
#else
Kernel kernel() { return scalarPowers; }
#endif

}  // namespace

std::size_t exactPowers(const double* x, const double* n, double* r, std::size_t count) {
#ifdef RT_EXACT_POW_AVX2
  return chosen.load(std::memory_order_relaxed)(x, n, r, count);
#else
  return scalarPowers(x, n, r, count);
#endif
}

bool exactPowersVectorised() { return kernel() != scalarPowers; }

void exactPowersUnrounded(const double* x, const double* n, double* hi, double* lo,
                          std::size_t count) {
#ifdef RT_EXACT_POW_AVX2
  if (!exactPowersVectorised()) return;
  for (std::size_t i = 0; i < count; i += 8) {
    const LastEight in(x + i, n + i, std::min<std::size_t>(8, count - i));
    double h[8], e[8];
    storeUnrounded(in.x, in.n, h, e);
    for (std::size_t l = 0; l < 8 && i + l < count; ++l) hi[i + l] = h[l], lo[i + l] = e[l];
  }
#else
  (void)x, (void)n, (void)hi, (void)lo, (void)count;
#endif
}

}  // namespace rt
