#include "runtime/linalg/lu.h"

#include <cmath>
#include <type_traits>
#include <utility>

#include "runtime/linalg/lanes.h"
#include "runtime/linalg/vector_clones.h"

namespace rt {

namespace {

// The columns j > k (above) or j < k (below) of a row pattern, in increasing order.
void appendColumns(std::uint64_t mask, std::vector<std::uint32_t>& out) {
  for (; mask != 0; mask &= mask - 1)
    out.push_back(static_cast<std::uint32_t>(__builtin_ctzll(mask)));
}
std::uint64_t above(std::uint64_t mask, std::size_t k) {
  return k + 1 < 64 ? mask & (~std::uint64_t{0} << (k + 1)) : 0;
}
std::uint64_t below(std::uint64_t mask, std::size_t k) {
  return mask & ((std::uint64_t{1} << k) - 1);
}

// term(i) for i = count, ..., 1 (at most 63, the most entries of a row of an analysed matrix,
// right of or left of its diagonal), unrolled: entered at `count`, each term(i) with a constant
// i. The mask leaves such a count as it is and tells the compiler that it is one of the cases.
template <class Term>
[[gnu::always_inline]] inline void unrolledDown(std::size_t count, Term term) {
  static_assert(rt::LU::kMaxAnalysed == 64);
#define RT_TERM(i) \
  case (i):        \
    term(i);       \
    [[fallthrough]];
#define RT_TERMS4(i) RT_TERM((i) + 3) RT_TERM((i) + 2) RT_TERM((i) + 1) RT_TERM(i)
#define RT_TERMS16(i) RT_TERMS4((i) + 12) RT_TERMS4((i) + 8) RT_TERMS4((i) + 4) RT_TERMS4(i)
  switch (count & 63) {
    RT_TERM(63)
    RT_TERM(62)
    RT_TERM(61)
    RT_TERMS4(57)
    RT_TERMS4(53)
    RT_TERMS4(49)
    RT_TERMS16(33)
    RT_TERMS16(17)
    RT_TERMS16(1)
    case 0:
      break;
  }
#undef RT_TERMS16
#undef RT_TERMS4
#undef RT_TERM
}

}  // namespace

void LU::setOrdering(bool on) {
  if (on == ordering_) return;
  ordering_ = on;
  analysed_ = false;
  order_.clear();
}

bool LU::factor(const DenseMatrix& A) {
  if (A.rows <= kMaxAnalysed) findPattern(A);
  return factorOfPattern(A);
}

bool LU::factor(const DenseMatrix& A, const std::uint64_t* pattern) {
  scratch_.assign(pattern, pattern + A.rows);
  return factorOfPattern(A);
}

// Factors A, whose nonzero pattern is in scratch_ when it has up to kMaxAnalysed rows.
bool LU::factorOfPattern(const DenseMatrix& A) {
  n_ = A.rows;
  const bool analysable = n_ <= kMaxAnalysed;
  ordered_ = ordering_ && analysable;
  threshold_ = ordered_ ? kPivotThreshold : 1.0;
  bool known;
  if (ordered_) {
    // The order holds while A keeps the pattern it was chosen for, and so does an analysis
    // made since.
    if (order_.size() != n_ || scratch_ != orderedFor_) {
      orderedFor_ = scratch_;
      chooseOrder();
    }
    known = analysed_;
    if (known && !loads_.empty())
      for (const Load& l : loads_) lu_.a[l.to] = A.a[l.from];
    else permute(A);
  } else {
    known = analysable && analysed_ && scratch_ == pattern_;
    lu_ = A;
  }
  piv_.resize(n_);
  invDiag_.resize(n_);
  if (known) {
    const Reuse reuse = eliminateAnalysed();
    if (reuse == Reuse::Singular) return false;
    if (reuse == Reuse::Done) {
      ++reused_;
      if (!(kept_ && keepValues())) keepNonzeros();
      return true;
    }
    if (ordered_) permute(A);
    else lu_ = A;
  }
  analysed_ = false;
  bool finite = true;
  if (!eliminateDense(finite)) return false;
  // With a multiplier that is not finite, zeros of the pattern may have become NaN.
  if (analysable && finite) {
    if (ordered_) permutePattern();
    else pattern_.swap(scratch_);
    analyse();
  }
  keepNonzeros();
  return true;
}

// The nonzero pattern of A into scratch_.
RT_VECTOR_CLONES void LU::findPattern(const DenseMatrix& A) {
  const std::size_t n = A.rows;
  scratch_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double* row = A.row(i);
    std::uint64_t mask = 0;
    for (std::size_t j = 0; j < n; ++j) mask |= std::uint64_t{row[j] != 0.0} << j;
    scratch_[i] = mask;
  }
}

// Row and column k of lu_ are order_[k] of A.
void LU::permute(const DenseMatrix& A) {
  lu_.rows = lu_.cols = n_;
  lu_.a.resize(n_ * n_);
  for (std::size_t i = 0; i < n_; ++i) {
    const double* from = A.row(order_[i]);
    double* to = lu_.row(i);
    for (std::size_t j = 0; j < n_; ++j) to[j] = from[order_[j]];
  }
}

// The pattern of lu_ as permute() fills it, from A's, into pattern_.
void LU::permutePattern() {
  std::vector<std::uint32_t> position(n_);
  for (std::size_t k = 0; k < n_; ++k) position[order_[k]] = static_cast<std::uint32_t>(k);
  pattern_.assign(n_, 0);
  for (std::size_t i = 0; i < n_; ++i)
    for (std::uint64_t m = orderedFor_[order_[i]]; m != 0; m &= m - 1)
      pattern_[i] |= std::uint64_t{1} << position[__builtin_ctzll(m)];
}

// The Markowitz order of the diagonal pivots for the pattern orderedFor_:
// at each step the remaining diagonal entry of least (r - 1)(c - 1), the first of them on a
// tie, and the fill its elimination brings, on bit masks of the rows and columns.
void LU::chooseOrder() {
  std::vector<std::uint64_t> rows = orderedFor_;
  std::vector<std::uint64_t> columns(n_, 0);
  for (std::size_t i = 0; i < n_; ++i) {
    rows[i] |= std::uint64_t{1} << i;
    for (std::uint64_t m = rows[i]; m != 0; m &= m - 1)
      columns[__builtin_ctzll(m)] |= std::uint64_t{1} << i;
  }
  std::uint64_t active = n_ == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n_) - 1;
  order_.resize(n_);
  for (std::size_t s = 0; s < n_; ++s) {
    std::size_t p = 0;
    long least = -1;
    for (std::uint64_t m = active; m != 0; m &= m - 1) {
      const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(m));
      const long cost = static_cast<long>(__builtin_popcountll(rows[i] & active) - 1) *
                        (__builtin_popcountll(columns[i] & active) - 1);
      if (least < 0 || cost < least) {
        least = cost;
        p = i;
      }
    }
    order_[s] = static_cast<std::uint32_t>(p);
    active &= ~(std::uint64_t{1} << p);
    const std::uint64_t right = rows[p] & active, below = columns[p] & active;
    for (std::uint64_t m = below; m != 0; m &= m - 1) rows[__builtin_ctzll(m)] |= right;
    for (std::uint64_t m = right; m != 0; m &= m - 1) columns[__builtin_ctzll(m)] |= below;
  }
  analysed_ = false;
}

RT_VECTOR_CLONES bool LU::eliminateDense(bool& finiteMultipliers) {
  for (std::size_t k = 0; k < n_; ++k) {
    std::size_t p = k;
    double best = std::abs(lu_(k, k));
    for (std::size_t i = k + 1; i < n_; ++i) {
      const double v = std::abs(lu_(i, k));
      if (v > best) {
        best = v;
        p = i;
      }
    }
    if (p != k && std::abs(lu_(k, k)) >= threshold_ * best) p = k;  // never for a threshold of 1
    if (!(best > 0.0) || !std::isfinite(best)) return false;
    piv_[k] = p;
    if (p != k)
      for (std::size_t j = 0; j < n_; ++j) std::swap(lu_(k, j), lu_(p, j));
    const double inv = 1.0 / lu_(k, k);
    invDiag_[k] = inv;
    double* rowk = lu_.row(k);
    for (std::size_t i = k + 1; i < n_; ++i) {
      double* rowi = lu_.row(i);
      const double m = rowi[k] * inv;
      finiteMultipliers &= std::isfinite(m);
      rowi[k] = m;
      if (m != 0.0)
        for (std::size_t j = k + 1; j < n_; ++j) rowi[j] -= m * rowk[j];
    }
  }
  return true;
}

// The symbolic elimination of pattern_ with the interchanges piv_: a row that is eliminated
// with pivot row k takes on the pattern of that row right of k.
void LU::analyse() {
  std::vector<std::uint64_t>& rows = scratch_;
  rows = pattern_;
  candidates_.clear();
  eliminated_.clear();
  pivotRow_.clear();
  lowerColumns_.clear();
  candidatesStart_.assign(1, 0);
  eliminatedStart_.assign(1, 0);
  pivotRowStart_.assign(1, 0);
  lowerColumnsStart_.assign(1, 0);
  const auto has = [&rows](std::size_t i, std::size_t k) { return (rows[i] >> k & 1) != 0; };
  for (std::size_t k = 0; k < n_; ++k) {
    for (std::size_t i = k + 1; i < n_; ++i)
      if (has(i, k)) candidates_.push_back(static_cast<std::uint32_t>(i));
    std::swap(rows[k], rows[piv_[k]]);
    const std::uint64_t right = above(rows[k], k);
    appendColumns(right, pivotRow_);
    for (std::size_t i = k + 1; i < n_; ++i)
      if (has(i, k)) {
        eliminated_.push_back(static_cast<std::uint32_t>(i));
        rows[i] |= right;
      }
    candidatesStart_.push_back(static_cast<std::uint32_t>(candidates_.size()));
    eliminatedStart_.push_back(static_cast<std::uint32_t>(eliminated_.size()));
    pivotRowStart_.push_back(static_cast<std::uint32_t>(pivotRow_.size()));
  }
  for (std::size_t k = 0; k < n_; ++k) {
    appendColumns(below(rows[k], k), lowerColumns_);
    lowerColumnsStart_.push_back(static_cast<std::uint32_t>(lowerColumns_.size()));
  }
  // With an order and no interchanges, the elimination reads and writes no entry outside the
  // final pattern of each row: the next matrix of the pattern is loaded on those alone.
  loads_.clear();
  bool interchanges = false;
  for (std::size_t k = 0; k < n_; ++k) interchanges |= piv_[k] != k;
  if (ordered_ && !interchanges)
    for (std::size_t i = 0; i < n_; ++i)
      for (std::uint64_t m = rows[i] | std::uint64_t{1} << i; m != 0; m &= m - 1) {
        const std::size_t j = static_cast<std::size_t>(__builtin_ctzll(m));
        loads_.push_back({static_cast<std::uint32_t>(i * n_ + j),
                          static_cast<std::uint32_t>(order_[i] * n_ + order_[j])});
      }
  analysed_ = true;
}

// The elimination of the dense one on the analysed entries: the pivot search among the rows
// that may hold a nonzero (the others hold zeros, which never win it), the same interchanges
// and the same operations in the same order. Entries outside the analysed pattern stay zero,
// as a finite multiplier times a zero leaves them in the dense elimination.
RT_VECTOR_CLONES LU::Reuse LU::eliminateAnalysed() {
  // The members through local pointers: the stores into the factors might otherwise be taken
  // for stores into them.
  const std::size_t n = n_;
  double* a = lu_.a.data();
  const double threshold = threshold_;
  const std::size_t* piv = piv_.data();
  double* invDiag = invDiag_.data();
  // The lists of each column k, one after the other: read on from where column k - 1 ended.
  const std::uint32_t* const candidates = candidates_.data();
  const std::uint32_t* const eliminated = eliminated_.data();
  const std::uint32_t* candidate = candidates;
  const std::uint32_t* row = eliminated;
  const std::uint32_t* columns = pivotRow_.data();
  const std::uint32_t* candidatesStart = candidatesStart_.data();
  const std::uint32_t* eliminatedStart = eliminatedStart_.data();
  const std::uint32_t* pivotRowStart = pivotRowStart_.data();
  for (std::size_t k = 0; k < n; ++k) {
    double* rowk = a + k * n;
    std::size_t p = k;
    double best = std::abs(rowk[k]);
    for (const std::uint32_t* last = candidates + candidatesStart[k + 1]; candidate != last;
         ++candidate) {
      const double v = std::abs(a[*candidate * n + k]);
      if (v > best) {
        best = v;
        p = *candidate;
      }
    }
    if (p != k && std::abs(rowk[k]) >= threshold * best) p = k;
    if (!(best > 0.0) || !std::isfinite(best)) return Reuse::Singular;
    if (p != piv[k]) return Reuse::NotApplicable;
    if (p != k)
      for (std::size_t j = 0; j < n; ++j) std::swap(rowk[j], a[p * n + j]);
    const double inv = 1.0 / rowk[k];
    if (!std::isfinite(inv)) return Reuse::NotApplicable;
    invDiag[k] = inv;
    const std::size_t count = pivotRowStart[k + 1] - pivotRowStart[k];
    columns += count;
    for (const std::uint32_t* last = eliminated + eliminatedStart[k + 1]; row != last; ++row) {
      double* rowi = a + *row * n;
      const double m = rowi[k] * inv;
      if (!std::isfinite(m)) return Reuse::NotApplicable;
      rowi[k] = m;
      if (m != 0.0)
        unrolledDown(
            count, [&](std::size_t i) __attribute__((always_inline)) {
              const std::uint32_t j = columns[-static_cast<std::ptrdiff_t>(i)];
              rowi[j] -= m * rowk[j];
            });
    }
  }
  return Reuse::Done;
}

// The off-diagonal nonzeros of each row, in column order: the factors of the solvers' iteration
// matrices are mostly zeros (a model whose states each act on a few others), and a
// substitution that visits only the nonzeros does a fraction of the work. With an analysis
// only its entries are looked at.
void LU::keepNonzeros() {
  lower_.resize(analysed_ ? lowerColumns_.size() : n_ * n_);
  upper_.resize(analysed_ ? pivotRow_.size() : n_ * n_);
  lowerRows_.resize(n_);
  lowerCount_.resize(n_);
  upperCount_.resize(n_);
  const auto keep = [](Factor& to, std::uint32_t& q, double v, std::size_t j) {
    to.value[q] = v;
    to.column[q] = static_cast<std::uint32_t>(j);
    q += v != 0.0;
  };
  if (analysed_) {
    lowerFrom_.resize(lower_.value.size());
    upperFrom_.resize(upper_.value.size());
  }
  std::uint32_t q = 0, rows = 0;
  for (std::size_t k = 0; k < n_; ++k) {
    const double* rowk = lu_.row(k);
    const std::uint32_t first = q;
    if (analysed_)
      for (std::uint32_t c = lowerColumnsStart_[k]; c < lowerColumnsStart_[k + 1]; ++c) {
        lowerFrom_[q] = static_cast<std::uint32_t>(k * n_ + lowerColumns_[c]);
        keep(lower_, q, rowk[lowerColumns_[c]], lowerColumns_[c]);
      }
    else
      for (std::size_t j = 0; j < k; ++j) keep(lower_, q, rowk[j], j);
    if (q != first) lowerRows_[rows++] = {static_cast<std::uint32_t>(k), q - first};
    lowerCount_[k] = q - first;
  }
  lower_.resize(q);
  lowerRows_.resize(rows);
  q = 0;
  for (std::size_t k = n_; k-- > 0;) {
    const double* rowk = lu_.row(k);
    const std::uint32_t first = q;
    if (analysed_)
      for (std::uint32_t c = pivotRowStart_[k]; c < pivotRowStart_[k + 1]; ++c) {
        upperFrom_[q] = static_cast<std::uint32_t>(k * n_ + pivotRow_[c]);
        keep(upper_, q, rowk[pivotRow_[c]], pivotRow_[c]);
      }
    else
      for (std::size_t j = k + 1; j < n_; ++j) keep(upper_, q, rowk[j], j);
    upperCount_[k] = q - first;
  }
  kept_ = analysed_ && lower_.value.size() == lowerFrom_.size() && q == upperFrom_.size();
  leadingLower_ = 0;
  if (ordered_)
    while (leadingLower_ < n_ && lowerCount_[leadingLower_] == 0) ++leadingLower_;
  leadingUpper_ = 0;
  while (leadingUpper_ < n_ && upperCount_[leadingUpper_] == 0) ++leadingUpper_;
  const std::size_t withEntries = n_ - (ordered_ ? leadingUpper_ : 0);
  trailingUpper_ = 0;
  while (trailingUpper_ < withEntries && upperCount_[n_ - 1 - trailingUpper_] == 0)
    ++trailingUpper_;
  upper_.resize(q);
  swaps_.clear();
  for (std::size_t k = 0; k < n_; ++k)
    if (piv_[k] != k) swaps_.push_back(static_cast<std::uint32_t>(k));
  if (ordered_) {
    gather_ = order_;
    for (const std::uint32_t k : swaps_) std::swap(gather_[k], gather_[piv_[k]]);
  }
}

// keepNonzeros() for the factors of a matrix of the analysed pattern when the last ones kept
// every entry of the analysis (kept_): the interchanges are the same, and so are the lists
// unless an entry is zero now. Their values are new, taken kLanes at a time; false when one is
// zero.
RT_VECTOR_CLONES bool LU::keepValues() {
  const double* a = lu_.a.data();
  bool zero = false;
  lanes::LaneBits zeros{};
  const auto take = [a, &zero, &zeros](double* to, const std::vector<std::uint32_t>& from) {
    const std::uint32_t* f = from.data();
    lanes::forOverlappingLanes(from.size(), [&]<class V>(std::size_t i) {
      if constexpr (std::is_same_v<V, double>) {
        to[i] = a[f[i]];
        zero |= to[i] == 0.0;
      } else {
        V e;
        for (std::size_t l = 0; l < lanes::kLanes; ++l) e[l] = a[f[i + l]];
        lanes::store(to + i, e);
        zeros |= e == 0.0;
      }
    });
  };
  take(lower_.value.data(), lowerFrom_);
  take(upper_.value.data(), upperFrom_);
  return !zero && !lanes::any(zeros);
}

namespace {

// The entries of a factor's rows in the order the substitutions take them.
template <bool kShortRows>
struct Terms {
  const double* value;
  const std::uint32_t* column;

  // s minus value[q] * x[column[q]] for the next `count` entries, first to last: a row's dot
  // product, unrolled with short rows (of at most LU::kMaxAnalysed - 1 entries).
  [[gnu::always_inline]] double subtractNext(double s, std::uint32_t count, const double* x) {
    const std::size_t c = kShortRows ? count & 63 : count;
    value += c;
    column += c;
    if constexpr (!kShortRows) {
      const std::uint32_t* j = column - c;
      for (const double* v = value - c; v != value; ++v, ++j) s -= *v * x[*j];
    } else {
      const double* v = value;
      const std::uint32_t* j = column;
      unrolledDown(
          c, [&](std::size_t i) __attribute__((always_inline)) {
            s -= v[-static_cast<std::ptrdiff_t>(i)] * x[j[-static_cast<std::ptrdiff_t>(i)]];
          });
    }
    return s;
  }
};

}  // namespace

// Forward and back substitution. Every b[k] subtracts its terms in column order, as the dense
// dot product does; a term with a zero factor leaves the sum as it is (up to the sign of a zero
// sum), so the result is the dense one's. The row interchanges come first: those of later
// columns never touch the rows already passed. With an order, they and the order are one
// gather of b, on the way into forward substitution, and the solution is scattered back by the
// order on the way out of back substitution. The last rows of U without entries, and with an
// order the first rows of L and of U without entries (the first `plain` rows of U in
// backSubstitute), skip the dot product.
void LU::solve(double* b) const {
  if (n_ <= kMaxAnalysed) substitute<true>(b);
  else substitute<false>(b);
}

// The loops read the members through local pointers: the stores into b might otherwise be taken
// for stores into them.
template <bool kShortRows>
void LU::substitute(double* b) const {
  Terms<kShortRows> lower{lower_.value.data(), lower_.column.data()};
  if (kShortRows && ordered_) {
    double x[kMaxAnalysed];
    const std::uint32_t* gather = gather_.data();
    const std::uint32_t* count = lowerCount_.data();
    std::size_t k = 0;
    for (; k < leadingLower_; ++k) x[k] = b[gather[k]];
    for (const std::size_t n = n_; k < n; ++k) x[k] = lower.subtractNext(b[gather[k]], count[k], x);
    double* y = x;
    const std::uint32_t* order = order_.data();
    backSubstitute<true>(y, leadingUpper_,
                         [order, y, b](std::size_t k, double v) { y[k] = b[order[k]] = v; });
    return;
  }
  for (const std::uint32_t k : swaps_) std::swap(b[k], b[piv_[k]]);
  for (const RowCount *r = lowerRows_.data(), *end = r + lowerRows_.size(); r != end; ++r)
    b[r->row] = lower.subtractNext(b[r->row], r->count, b);
  backSubstitute<kShortRows>(b, 0, [b](std::size_t k, double v) { b[k] = v; });
}

template <bool kShortRows, class Store>
[[gnu::always_inline]] inline void LU::backSubstitute(const double* x, std::size_t plain,
                                                      Store store) const {
  Terms<kShortRows> upper{upper_.value.data(), upper_.column.data()};
  const std::uint32_t* count = upperCount_.data();
  const double* invDiag = invDiag_.data();
  std::size_t k = n_;
  for (const std::size_t last = n_ - trailingUpper_; k > last;) {
    --k;
    store(k, x[k] * invDiag[k]);
  }
  for (; k > plain;) {
    --k;
    store(k, upper.subtractNext(x[k], count[k], x) * invDiag[k]);
  }
  while (k-- > 0) store(k, x[k] * invDiag[k]);
}

}  // namespace rt
