#include "runtime/ode/iteration_matrix.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "runtime/linalg/lanes.h"
#include "runtime/linalg/vector_clones.h"

namespace rt::ode {

namespace {

// W = I - c J, row by row: 0 - c J off the diagonal, then 1 - c J on it. WithPattern (n up to
// 64): also the nonzeros of each row of W as a bit mask, for the LU factors.
template <bool WithPattern>
RT_VECTOR_CLONES void formIterationMatrix(const double* jac, double c, std::size_t n, double* w,
                                          std::uint64_t* pattern) {
  using lanes::load;
  for (std::size_t i = 0; i < n; ++i) {
    const double* from = jac + i * n;
    double* to = w + i * n;
    std::uint64_t mask = 0;
#if defined(__GNUC__)
    lanes::LaneBits bits = {};
#endif
    lanes::forLanes(n, [&]<class V>(std::size_t j) {
      const V v = 0.0 - c * load<V>(from + j);
      lanes::store(to + j, v);
      if constexpr (!WithPattern) return;
      else if constexpr (std::is_same_v<V, double>) mask |= std::uint64_t{v != 0.0} << j;
#if defined(__GNUC__)
      else bits |= (v != 0.0) & (lanes::LaneBits{1, 2, 4, 8} << static_cast<std::int64_t>(j));
#endif
    });
    to[i] = 1.0 - c * from[i];
    if constexpr (WithPattern) {
#if defined(__GNUC__)
      for (std::size_t l = 0; l < lanes::kLanes; ++l) mask |= static_cast<std::uint64_t>(bits[l]);
#endif
      const std::uint64_t diagonal = std::uint64_t{1} << i;
      pattern[i] = (mask & ~diagonal) | (to[i] != 0.0 ? diagonal : 0);
    }
  }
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
    formIterationMatrix<false>(jac, c, n, w, nullptr);
    factored_ = lu_.factor(W_);
    return factored_;
  }
  pattern_.resize(n);
  // A Jacobian factored a second time has its nonzeros listed. For a finite c that leaves no
  // product c J(i, j) of a nonzero below the normal range, 0 - c J(i, j) is nonzero exactly
  // where J(i, j) is, and +0 where J(i, j) is zero: once W has been formed in full for this J
  // (wClean_), only the nonzeros and the diagonal change with c.
  if (usesOfJacobian_++ > 0) {
    if (!jacScanned_) scanJacobian();
    if (std::isfinite(c) && std::abs(c) * jacSmallest_ >= std::numeric_limits<double>::min()) {
      if (wClean_)
        for (const std::uint32_t q : jacNonzeros_) w[q] = 0.0 - c * jac[q];
      else formIterationMatrix<false>(jac, c, n, w, nullptr);
      wClean_ = true;
      for (std::size_t i = 0; i < n; ++i) {
        const double d = 1.0 - c * J_(i, i);
        W_(i, i) = d;
        pattern_[i] = jacPattern_[i] | (d != 0.0 ? std::uint64_t{1} << i : 0);
      }
      factored_ = lu_.factor(W_, pattern_.data());
      return factored_;
    }
  }
  formIterationMatrix<true>(jac, c, n, w, pattern_.data());
  wClean_ = std::isfinite(c);
  factored_ = lu_.factor(W_, pattern_.data());
  return factored_;
}

}  // namespace rt::ode
