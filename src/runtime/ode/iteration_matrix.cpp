#include "runtime/ode/iteration_matrix.h"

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
  haveJacobian_ = fresh_ = true;
  factored_ = false;
}

void IterationMatrix::formJacobian(double t, const Vec& y, const Vec& fy) {
  problem_->formJacobian(t, y, fy, typical_, J_);
  haveJacobian_ = fresh_ = true;
  factored_ = false;
}

bool IterationMatrix::factor(double c) {
  cWanted_ = c;
  if (factoredFor(c)) return true;
  const std::size_t n = J_.rows;
  if (W_.rows != n || W_.cols != n) W_.resize(n, n);  // every element is written below
  ++problem_->stats.luDecompositions;
  c_ = c;
  if (n <= LU::kMaxAnalysed) {
    pattern_.resize(n);
    formIterationMatrix<true>(J_.a.data(), c, n, W_.a.data(), pattern_.data());
    factored_ = lu_.factor(W_, pattern_.data());
  } else {
    formIterationMatrix<false>(J_.a.data(), c, n, W_.a.data(), nullptr);
    factored_ = lu_.factor(W_);
  }
  return factored_;
}

}  // namespace rt::ode
