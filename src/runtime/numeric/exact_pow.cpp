#include "runtime/numeric/exact_pow.h"

#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__) && defined(__GLIBC__)
#define RT_EXACT_POW_AVX2 1
#include <immintrin.h>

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

// Why a kept result equals the C library's. Let v = x^n exactly and y = hi + lo the
// double-double value formed below, scaled by 2^m (exact as long as results stay normal, so
// everything here is reckoned before the scaling, where hi lies in [0.99, 2.01]).
//  - Range: 0 < x finite and normal, |n| <= kMaxExponent, |n log x| <= kMaxLog (so v is
//    normal with room to spare). Every other lane is left to std::pow.
//  - Error: |y - v| <= 2^-64 |v| there. The budget: log x to an absolute 2^-74 (relative
//    2^-67 in the subinterval of 1, where r is exact and log x = log1p(r)), so n log x to
//    2^-68 with |n| <= 64; the exponential's reduction exact up to 2^-95, its polynomial and
//    sums to 2^-68 relative; the tables to 2^-100. The tests measure the error against a
//    double-double reference (2^-68.4 at worst).
//  - hi = RN(y) (the last sum is Fast2Sum), so |lo| <= u/2 with u = ulp(hi). Where hi is not
//    a power of two, both rounding midpoints hi -+ u/2 lie in hi's binade, where every double
//    is u apart, and y lies u/2 - |lo| from the nearer. The error moves v by at most
//    2^-64 |v| < 2^-11 u. So where |lo| < (1/2 - M) u, v lies more than (M - 2^-11) u from
//    both midpoints, between them: hi is v correctly rounded, and every other double lies more
//    than (1/2 + M - 2^-11) u from v.
//  - The C library documents its pow's worst error as 0.54 ulp: 0.509 ulp from its
//    exponential plus its logarithm's relative error of 1.3 2^-68, which moves the result by
//    1.3 2^-68 |n log x| relative, at most 0.028 ulp at |n log x| = 710 and 0.0051 ulp up to
//    128. So it errs by less than 0.5 + 0.037 ulp, and by less than 0.5 + 0.015 ulp where
//    |n log x| <= 128: it returns hi wherever M - 2^-11 exceeds that, which M = 1/16, and
//    M = 1/32 up to |n log x| = 128, do with room to spare. Where hi is a power of two (the
//    ulp changes there) or |lo| is too large (a sixteenth of model-like lanes), the lane is
//    left to std::pow.
constexpr double kMaxExponent = 64;
constexpr double kMaxLog = 700;
constexpr double kNearLog = 128;
constexpr double kMargin = 1.0 / 16, kNearMargin = 1.0 / 32;

namespace tables = exact_pow_tables;

using V = __m256d;
using I = __m256i;

#define RT_AVX2_FMA __attribute__((target("avx2,fma")))
#define RT_AVX2_FMA_INLINE __attribute__((target("avx2,fma"), always_inline)) inline

RT_AVX2_FMA_INLINE V splat(double v) { return _mm256_set1_pd(v); }
RT_AVX2_FMA_INLINE I splat64(std::uint64_t v) {
  return _mm256_set1_epi64x(static_cast<long long>(v));
}
RT_AVX2_FMA_INLINE V asDouble(I v) { return _mm256_castsi256_pd(v); }
RT_AVX2_FMA_INLINE I asBits(V v) { return _mm256_castpd_si256(v); }
RT_AVX2_FMA_INLINE V absolute(V v) { return _mm256_andnot_pd(splat(-0.0), v); }
RT_AVX2_FMA_INLINE V gather(const double* table, I index) {
  return _mm256_i64gather_pd(table, index, 8);
}

// Fast2Sum (Dekker): s + e = a + b exactly, s = RN(a + b), when |a| >= |b| or a = 0.
struct Sum {
  V s, e;
};
RT_AVX2_FMA_INLINE Sum fastTwoSum(V a, V b) {
  const V s = _mm256_add_pd(a, b);
  return {s, _mm256_sub_pd(b, _mm256_sub_pd(s, a))};
}
// The polynomials are evaluated by Estrin's scheme (pairs c[i] + c[i+1] r, then pairs of those
// with r^2 and r^4), a shorter chain of dependent operations than Horner's.
RT_AVX2_FMA_INLINE V pair(double c0, double c1, V r) {
  return _mm256_fmadd_pd(splat(c1), r, splat(c0));
}

// (log1p(r) - r + r^2/2) / r^3 = 1/3 - r/4 + ... + r^6/9: |r| <= 0.0040 here, so the next term,
// r^10/10, is below 2^-83 (Mercator's series). r2 = r^2.
RT_AVX2_FMA_INLINE V log1pTail(V r, V r2) {
  const V r4 = _mm256_mul_pd(r2, r2);
  const V low = _mm256_fmadd_pd(pair(1.0 / 5, -1.0 / 6, r), r2, pair(1.0 / 3, -1.0 / 4, r));
  const V high = _mm256_fmadd_pd(splat(1.0 / 9), r2, pair(1.0 / 7, -1.0 / 8, r));
  return _mm256_fmadd_pd(high, r4, low);
}

// (exp(s) - 1 - s) / s^2 = 1/2 + s/6 + ... + s^5/5040: |s| < 0.00325, the next term below
// 2^-81 (Taylor's series). s2 = s^2.
RT_AVX2_FMA_INLINE V expm1Tail(V s, V s2) {
  const V s4 = _mm256_mul_pd(s2, s2);
  const V low = _mm256_fmadd_pd(pair(1.0 / 24, 1.0 / 120, s), s2, pair(1.0 / 2, 1.0 / 6, s));
  return _mm256_fmadd_pd(pair(1.0 / 720, 1.0 / 5040, s), s4, low);
}

// x^n before its rounding and scaling: 2^m (hi + lo), m in the upper bits of `scale`, which
// added to hi's bits scales it; `inRange` marks the lanes whose inputs the error bound covers,
// and hi is kept where |lo| < loLimit ulp(hi) 2^52 (below).
struct Unrounded {
  V hi, lo;
  I scale;
  V inRange, loLimit;
};

RT_AVX2_FMA_INLINE Unrounded powerOf(V x, V n) {
  const V one = splat(1.0);
  const I ix = asBits(x);
  // Positive, normal and finite: 0x0010... <= bits < 0x7ff0... as signed integers.
  const I xInRange = _mm256_and_si256(_mm256_cmpgt_epi64(ix, splat64(0x000fffffffffffff)),
                                      _mm256_cmpgt_epi64(splat64(0x7ff0000000000000), ix));
  V inRange = _mm256_and_pd(asDouble(xInRange),
                            _mm256_cmp_pd(absolute(n), splat(kMaxExponent), _CMP_LE_OQ));

  // --- log x = k log 2 - log c + log1p(r) in double-double (exact_pow_tables.h).
  // u's upper 12 bits are k + 1023 and the 7 below them the subinterval.
  const I u = _mm256_add_epi64(ix, splat64(tables::kLogOffset));
  const I sub =
      _mm256_and_si256(_mm256_srli_epi64(u, 52 - tables::kLogBits), splat64(tables::kLogSize - 1));
  const I biasedK = _mm256_srli_epi64(u, 52);
  const V k = _mm256_sub_pd(asDouble(_mm256_or_si256(biasedK, splat64(0x4330000000000000))),
                            splat(0x1p52 + 1023));
  const V z = asDouble(_mm256_add_epi64(_mm256_sub_epi64(ix, _mm256_slli_epi64(biasedK, 52)),
                                        splat64(tables::kOneBits)));
  const V c = gather(tables::kLog.c.data(), sub);
  const V minusLogHi = gather(tables::kLog.minusLogHi.data(), sub);
  const V minusLogLo = gather(tables::kLog.minusLogLo.data(), sub);
  // z c = ph + pl exactly, r = rh + pl with rh = ph - 1 exact (ph lies near 1); pl = 0 where
  // c = 1.
  const V ph = _mm256_mul_pd(z, c);
  const V pl = _mm256_fmsub_pd(z, c, ph);
  const V rh = _mm256_sub_pd(ph, one);
  const V sq = _mm256_mul_pd(rh, rh);
  const V sqLo = _mm256_fmsub_pd(rh, rh, sq);  // rh^2 = sq + sqLo
  const V halfSq = _mm256_mul_pd(splat(-0.5), sq);
  const V tail = _mm256_mul_pd(_mm256_mul_pd(rh, sq), log1pTail(rh, sq));
  // log1p(rh + pl) = log1p(rh) + pl (1 - rh + rh^2) + O(pl rh^3).
  const V plTerm = _mm256_mul_pd(pl, _mm256_fnmadd_pd(rh, _mm256_sub_pd(one, rh), one));
  const V kh = _mm256_mul_pd(k, splat(tables::kLn2Short));  // exact
  // The large parts in two pairs, k log 2 (its upper half) - log c and rh - rh^2/2, then
  // together; the small ones, the tail last.
  // The tables' tests check the conditions of Fast2Sum: |log c| < log 2 - 0.3, and outside the
  // subinterval of 1 (where k log 2 - log c = 0) |log c| exceeds every |r| of its subinterval.
  const Sum s1 = fastTwoSum(kh, minusLogHi);
  const Sum s2 = fastTwoSum(rh, halfSq);
  const Sum s3 = fastTwoSum(s1.s, s2.s);
  const V small = _mm256_add_pd(
      _mm256_add_pd(
          _mm256_fmadd_pd(k, splat(tables::kLn2ShortLo), minusLogLo),
          _mm256_add_pd(s1.e, _mm256_add_pd(s2.e, _mm256_fmadd_pd(splat(-0.5), sqLo, plTerm)))),
      s3.e);
  const Sum logX = fastTwoSum(s3.s, _mm256_add_pd(small, tail));  // the tail is below rh^3/2

  // --- exp t: K = 128 m + j, an integer near t 128 / log 2, from the low bits of a shifted sum.
  // K comes from a first value of t, n (k log 2 - log c + rh), which misses t by less than
  // 0.00054, so that the table is read while the logarithm is finished; then s = t - K log 2 /
  // 128 has |s| <= log 2 / 256 + 0.00054 < 0.00325.
  const V tFirst = _mm256_mul_pd(n, _mm256_add_pd(s1.s, rh));
  const V shifted =
      _mm256_fmadd_pd(tFirst, splat(tables::kExpSize / tables::kLn2.hi), splat(0x1.8p52));
  const I kBits = asBits(shifted);
  const V kExp = _mm256_sub_pd(shifted, splat(0x1.8p52));
  const I j = _mm256_and_si256(kBits, splat64(tables::kExpSize - 1));
  const V tHi = gather(tables::kExp.hi.data(), j);
  const V tLo = gather(tables::kExp.lo.data(), j);

  // --- t = n log x = th + tl.
  const V th = _mm256_mul_pd(n, logX.s);
  const V tl = _mm256_fmadd_pd(n, logX.e, _mm256_fmsub_pd(n, logX.s, th));
  inRange = _mm256_and_pd(inRange, _mm256_cmp_pd(absolute(th), splat(kMaxLog), _CMP_LE_OQ));

  // s = sh + sl: th - K step is exact (a multiple of 2^-61 below 2^-8: at most 53 bits), the
  // rest lies below 2^-43.
  const double step = tables::kLn2.hi / tables::kExpSize;  // exact: a power of two apart
  const double stepLo = tables::kLn2.lo / tables::kExpSize;
  const V sh = _mm256_fnmadd_pd(kExp, splat(step), th);
  const V sl = _mm256_fnmadd_pd(kExp, splat(stepLo), tl);
  const V shSq = _mm256_mul_pd(sh, sh);
  const V q = _mm256_mul_pd(shSq, expm1Tail(sh, shSq));  // exp(sh) - 1 - sh
  // exp(s) - 1 = sh + e with e = q + sl exp(sh) + O(sl^2).
  const V e = _mm256_add_pd(_mm256_fmadd_pd(sl, _mm256_add_pd(sh, q), sl), q);
  // T exp(s) = tHi + tHi sh + (tHi e + tLo (1 + sh)) + O(2^-72), tHi sh split exactly.
  const V prod = _mm256_mul_pd(tHi, sh);
  const V prodLo = _mm256_fmsub_pd(tHi, sh, prod);
  const V rest = _mm256_fmadd_pd(tHi, e, _mm256_add_pd(_mm256_fmadd_pd(tLo, sh, tLo), prodLo));
  const Sum a = fastTwoSum(tHi, prod);
  const Sum y = fastTwoSum(a.s, _mm256_add_pd(a.e, rest));
  // 2^m in the exponent field: (K - j) 2^45 = m 2^52 (the shift's own bits fall off the top).
  const I scale = _mm256_slli_epi64(_mm256_andnot_si256(splat64(tables::kExpSize - 1), kBits),
                                    52 - tables::kExpBits);
  const V near = _mm256_cmp_pd(absolute(th), splat(kNearLog), _CMP_LE_OQ);
  const V loLimit = _mm256_blendv_pd(splat((0.5 - kMargin) * 0x1p-52),
                                     splat((0.5 - kNearMargin) * 0x1p-52), near);
  return {y.s, y.e, scale, inRange, loLimit};
}

// The lanes of p that are certified (see above), as bits of a mask.
RT_AVX2_FMA_INLINE int certified(const Unrounded& p) {
  const I hb = asBits(p.hi);
  const V binade = asDouble(_mm256_and_si256(hb, splat64(0x7ff0000000000000)));
  const V limit = _mm256_mul_pd(binade, p.loLimit);
  const V farFromMidpoint = _mm256_cmp_pd(absolute(p.lo), limit, _CMP_LT_OQ);
  const I powerOfTwo =
      _mm256_cmpeq_epi64(_mm256_and_si256(hb, splat64(0x000fffffffffffff)), _mm256_setzero_si256());
  const V ok = _mm256_andnot_pd(asDouble(powerOfTwo), _mm256_and_pd(p.inRange, farFromMidpoint));
  return _mm256_movemask_pd(ok);
}

// r[0..3] = the rounded results of x[0..3]^n[0..3]; returns the certified lanes as mask bits.
RT_AVX2_FMA_INLINE int fourCertified(const double* x, const double* n, double* r) {
  const Unrounded p = powerOf(_mm256_loadu_pd(x), _mm256_loadu_pd(n));
  _mm256_storeu_pd(r, asDouble(_mm256_add_epi64(asBits(p.hi), p.scale)));
  return certified(p);
}

// r[l] = std::pow(x[l], n[l]) for the lanes l marked in `lanes`; returns how many.
std::size_t leaveToStdPow(const double* x, const double* n, double* r, unsigned lanes) {
  const int count = __builtin_popcount(lanes);
  for (; lanes != 0; lanes &= lanes - 1) {
    const int l = __builtin_ctz(lanes);
    r[l] = std::pow(x[l], n[l]);
  }
  return static_cast<std::size_t>(count);
}

// The last lanes < 4 of a batch, padded with 1^1 to a block of four.
struct LastFour {
  LastFour(const double* xs, const double* ns, std::size_t lanes) {
    for (std::size_t l = 0; l < lanes; ++l) {
      x[l] = xs[l];
      n[l] = ns[l];
    }
  }
  double x[4] = {1, 1, 1, 1}, n[4] = {1, 1, 1, 1};
};

// Eight at a time, both blocks of four before any is left to std::pow: nothing that depends on
// the first block's outcome stands between them.
RT_AVX2_FMA std::size_t vectorPowers(const double* x, const double* n, double* r,
                                     std::size_t count) {
  std::size_t fallbacks = 0, i = 0;
  for (; i + 8 <= count; i += 8) {
    const unsigned ok =
        fourCertified(x + i, n + i, r + i) | fourCertified(x + i + 4, n + i + 4, r + i + 4) << 4;
    if (ok != 0xff) fallbacks += leaveToStdPow(x + i, n + i, r + i, ~ok & 0xff);
  }
  if (i + 4 <= count) {
    const unsigned ok = fourCertified(x + i, n + i, r + i);
    if (ok != 0xf) fallbacks += leaveToStdPow(x + i, n + i, r + i, ~ok & 0xf);
    i += 4;
  }
  if (i < count) {
    const LastFour last(x + i, n + i, count - i);
    double out[4];
    const unsigned ok = fourCertified(last.x, last.n, out);
    for (std::size_t l = 0; i + l < count; ++l) r[i + l] = out[l];
    fallbacks += leaveToStdPow(x + i, n + i, r + i, ~ok & ((1u << (count - i)) - 1));
  }
  return fallbacks;
}

// hi + lo = 2^m (p.hi + p.lo), NaN in hi where the inputs lie outside the range.
RT_AVX2_FMA void storeUnrounded(const double* x, const double* n, double* hi, double* lo,
                                std::size_t lanes) {
  const Unrounded p = powerOf(_mm256_loadu_pd(x), _mm256_loadu_pd(n));
  // 2^m as a double: the scale added to the bits of 1.
  const V scale = asDouble(_mm256_add_epi64(p.scale, splat64(tables::kOneBits)));
  const V nan = splat(std::numeric_limits<double>::quiet_NaN());
  alignas(32) double h[4], e[4];
  _mm256_store_pd(h, _mm256_blendv_pd(nan, _mm256_mul_pd(p.hi, scale), p.inRange));
  _mm256_store_pd(e, _mm256_mul_pd(p.lo, scale));
  for (std::size_t l = 0; l < lanes; ++l) {
    hi[l] = h[l];
    lo[l] = e[l];
  }
}

bool cpuHasAvx2Fma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

#endif

using Kernel = std::size_t (*)(const double*, const double*, double*, std::size_t);

// Chosen once, by what the processor can run.
Kernel kernel() {
#ifdef RT_EXACT_POW_AVX2
  static const Kernel chosen = cpuHasAvx2Fma() ? vectorPowers : scalarPowers;
  return chosen;
#else
  return scalarPowers;
#endif
}

}  // namespace

std::size_t exactPowers(const double* x, const double* n, double* r, std::size_t count) {
  return kernel()(x, n, r, count);
}

bool exactPowersVectorised() { return kernel() != scalarPowers; }

void exactPowersUnrounded(const double* x, const double* n, double* hi, double* lo,
                          std::size_t count) {
#ifdef RT_EXACT_POW_AVX2
  if (!exactPowersVectorised()) return;
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) storeUnrounded(x + i, n + i, hi + i, lo + i, 4);
  if (i < count) {
    const LastFour last(x + i, n + i, count - i);
    storeUnrounded(last.x, last.n, hi + i, lo + i, count - i);
  }
#else
  (void)x, (void)n, (void)hi, (void)lo, (void)count;
#endif
}

}  // namespace rt
