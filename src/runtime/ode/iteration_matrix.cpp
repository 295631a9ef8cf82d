#include "runtime/ode/iteration_matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/linalg/lanes.h"
#include "runtime/linalg/vector_clones.h"

namespace rt::ode {

namespace {

// w = 0 - c J, element by element (I - c J off the diagonal).
RT_VECTOR_CLONES void formOffDiagonal(const double* jac, double c, std::size_t count, double* w) {
  lanes::forLanes(count, [&]<class V>(std::size_t q) {
    lanes::store(w + q, 0.0 - c * lanes::load<V>(jac + q));
  });
}

// The same, and the nonzeros of w as a bit set: bit q % 64 of bits[q / 64].
RT_VECTOR_CLONES void formOffDiagonal(const double* jac, double c, std::size_t count, double* w,
                                      std::uint64_t* bits) {
  std::size_t q = 0;
#if defined(__GNUC__)
  // Sixteen blocks of four lanes to a word.
  static_assert(lanes::kLanes == 4);
  const std::size_t blocks = count & ~std::size_t{3};
  for (std::size_t word = 0; q < blocks; ++word) {
    const std::size_t end = std::min(blocks, q + 64);
    lanes::LaneBits found = {}, bit = {1, 2, 4, 8};
    for (; q < end; q += 4) {
      const lanes::Lanes v = 0.0 - c * lanes::load<lanes::Lanes>(jac + q);
      lanes::store(w + q, v);
      found |= (v != 0.0) & bit;
      bit <<= 4;
    }
    bits[word] = static_cast<std::uint64_t>(found[0] | found[1] | found[2] | found[3]);
  }
#endif
  for (; q < count; ++q) {
    const double v = 0.0 - c * jac[q];
    w[q] = v;
    if (q % 64 == 0) bits[q / 64] = 0;
    bits[q / 64] |= std::uint64_t{v != 0.0} << (q % 64);
  }
}

// Row i of the bit set of an n x n matrix (n <= 64), as a mask of its columns.
std::uint64_t rowOf(const std::uint64_t* bits, std::size_t i, std::size_t n) {
  const std::size_t first = i * n, word = first / 64, shift = first % 64;
  std::uint64_t m = bits[word] >> shift;
  if (shift + n > 64) m |= bits[word + 1] << (64 - shift);
  return n == 64 ? m : m & ((std::uint64_t{1} << n) - 1);
}

}  // namespace

void IterationMatrix::start(Problem& problem, double typical) {
  problem_ = &problem;
  typical_.assign(problem.size(), typical);
  haveJacobian_ = fresh_ = factored_ = false;
  c_ = 0.0;
}

void IterationMatrix::formJacobian(double t, const Vec& y) {
  problem_->formJacobian(t, y, typical_, J_);
  newJacobian();
}

void IterationMatrix::formJacobian(double t, const Vec& y, const Vec& fy) {
  problem_->formJacobian(t, y, fy, typical_, J_);
  newJacobian();
}

void IterationMatrix::newJacobian() {
  haveJacobian_ = fresh_ = true;
  factored_ = false;
  usesOfJacobian_ = 0;
  jacScanned_ = wClean_ = false;
}

// The off-diagonal nonzeros of J (NaN included), their row masks and the least magnitude of
// the finite ones (infinity without one).
void IterationMatrix::scanJacobian() {
  const std::size_t n = J_.rows;
  jacNonzeros_.clear();
  jacPattern_.assign(n, 0);
  jacSmallest_ = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      const double v = J_(i, j);
      if (j == i || v == 0.0) continue;
      jacNonzeros_.push_back(static_cast<std::uint32_t>(i * n + j));
      jacPattern_[i] |= std::uint64_t{1} << j;
      if (std::abs(v) < jacSmallest_) jacSmallest_ = std::abs(v);
    }
  jacScanned_ = true;
}

bool IterationMatrix::factor(double c) {
  cWanted_ = c;
  if (factoredFor(c)) return true;
  const std::size_t n = J_.rows;
  if (W_.rows != n || W_.cols != n) {
    W_.resize(n, n);  // every element is written below
    wClean_ = false;
  }
  ++problem_->stats.luDecompositions;
  c_ = c;
  double* w = W_.a.data();
  const double* jac = J_.a.data();
  if (n > LU::kMaxAnalysed) {
    formOffDiagonal(jac, c, n * n, w);
    for (std::size_t i = 0; i < n; ++i) W_(i, i) = 1.0 - c * J_(i, i);
    factored_ = lu_.factor(W_);
    return factored_;
  }
  // The diagonal, and the pattern of each row from that of its other entries.
  pattern_.resize(n);
  const auto diagonal = [&](const auto& offDiagonal) {
    for (std::size_t i = 0; i < n; ++i) {
      const double d = 1.0 - c * J_(i, i);
      W_(i, i) = d;
      const std::uint64_t bit = std::uint64_t{1} << i;
      pattern_[i] = (offDiagonal(i) & ~bit) | (d != 0.0 ? bit : 0);
    }
    factored_ = lu_.factor(W_, pattern_.data());
    return factored_;
  };
  // A Jacobian factored a second time has its nonzeros listed. For a finite c that leaves no
  // product c J(i, j) of a nonzero below the normal range, 0 - c J(i, j) is nonzero exactly
  // where J(i, j) is, and +0 where J(i, j) is zero: once W has been formed in full for this J
  // (wClean_), only the nonzeros and the diagonal change with c.
  if (usesOfJacobian_++ > 0) {
    if (!jacScanned_) scanJacobian();
    if (std::isfinite(c) && std::abs(c) * jacSmallest_ >= std::numeric_limits<double>::min()) {
      if (wClean_)
        for (const std::uint32_t q : jacNonzeros_) w[q] = 0.0 - c * jac[q];
      else formOffDiagonal(jac, c, n * n, w);
      wClean_ = true;
      return diagonal([this](std::size_t i) { return jacPattern_[i]; });
    }
  }
  std::uint64_t bits[LU::kMaxAnalysed * LU::kMaxAnalysed / 64];
  formOffDiagonal(jac, c, n * n, w, bits);
  wClean_ = std::isfinite(c);
  return diagonal([&bits, n](std::size_t i) { return rowOf(bits, i, n); });
}

}  // namespace rt::ode
