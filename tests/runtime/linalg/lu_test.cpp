#include "runtime/linalg/lu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

// Solves A x = A * xTrue for random well-conditioned systems of several sizes: up to the largest
// analysed one (rows of U of 63 entries) and past it.
TEST(LU, SolvesRandomSystemsToRoundingAccuracy) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (std::size_t n : {1u, 2u, 5u, 21u, 63u, 64u, 80u}) {
    rt::DenseMatrix A(n, n);
    for (double& a : A.a) a = u(rng);
    for (std::size_t i = 0; i < n; ++i) A(i, i) += 0.5 * static_cast<double>(n);
    std::vector<double> x(n), b(n, 0.0);
    for (double& v : x) v = u(rng);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) b[i] += A(i, j) * x[j];
    rt::LU lu;
    ASSERT_TRUE(lu.factor(A));
    lu.solve(b);
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(b[i], x[i], 1e-13) << "n = " << n;
  }
}

// Mostly-zero systems with row exchanges, factored in turn by one LU whose sparsity pattern
// changes from matrix to matrix (denser, sparser, diagonal), as the solvers' iteration matrices
// do.
TEST(LU, SolvesSparseSystemsWhosePatternChanges) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const std::size_t n = 21;
  rt::LU lu;
  for (double density : {0.6, 0.1, 0.0, 0.3, 0.05}) {
    rt::DenseMatrix A(n, n);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j)
        if (std::abs(u(rng)) < density) A(i, j) = u(rng);
      // A large entry off the diagonal in some rows makes partial pivoting exchange rows.
      A(i, (i * 7 + 3) % n) += i % 3 == 0 ? 4.0 : 0.0;
      A(i, i) += 2.0;
    }
    std::vector<double> x(n), b(n, 0.0);
    for (double& v : x) v = u(rng);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) b[i] += A(i, j) * x[j];
    ASSERT_TRUE(lu.factor(A));
    lu.solve(b);
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(b[i], x[i], 1e-12) << "density " << density;
  }
}

// A zero in the leading position needs a row exchange; the factors must still solve exactly.
TEST(LU, PivotsPastAZeroDiagonal) {
  rt::DenseMatrix A(3, 3);
  A.a = {0, 2, 1, 1, 1, 1, 4, 0, 3};
  std::vector<double> b = {1.0, 0.0, -3.0};  // A * (0, 1, -1)
  rt::LU lu;
  ASSERT_TRUE(lu.factor(A));
  lu.solve(b);
  EXPECT_NEAR(b[0], 0.0, 1e-15);
  EXPECT_NEAR(b[1], 1.0, 1e-15);
  EXPECT_NEAR(b[2], -1.0, 1e-15);
}

// Matrices I - c J of one sparse pattern, as the solvers factor them in turn: one LU that
// reuses the analysis of the first must give the bits of a fresh factorisation of each, also
// when a larger c makes partial pivoting exchange other rows, when an entry of the pattern is
// zero, and after a singular one.
TEST(LU, ReusedAnalysisGivesTheBitsOfAFreshFactorisation) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const std::size_t n = 21;
  rt::DenseMatrix J(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    J(i, i) = -1.0 - std::abs(u(rng));
    J(i, (i + 1) % n) = u(rng);  // a cycle: fill spreads along it
    if (i % 4 == 0) J(i, (i * 5 + 2) % n) = 3.0 * u(rng);
  }
  const auto iterationMatrix = [&J, n](double c) {
    rt::DenseMatrix W(n, n);
    for (std::size_t q = 0; q < n * n; ++q) W.a[q] = (q % (n + 1) == 0 ? 1.0 : 0.0) - c * J.a[q];
    return W;
  };
  // Without an order: 0.12 and 0.5 reuse the analysis of 0.1; 20 exchanges rows where 0.1 did
  // not, and 25 reuses its analysis, interchanges included; 0.1 returns to the first
  // interchanges, reused by 0.11; 3.0 (a zero in the pattern) and 0.0 (the identity) have
  // patterns of their own. With an order, threshold pivoting keeps the diagonal pivots of 20
  // and 25 too: every factorisation but the first of each pattern reuses an analysis.
  for (const bool ordered : {false, true}) {
    rt::LU reusing;
    reusing.setOrdering(ordered);
    for (double c : {0.1, 0.12, 0.5, 20.0, 25.0, 0.1, 0.11, 3.0, 0.0}) {
      rt::DenseMatrix W = iterationMatrix(c);
      if (c == 3.0) W(4, 4) = 0.0;  // a zero of the pattern: the pattern changes
      rt::LU fresh;
      fresh.setOrdering(ordered);
      const bool ok = fresh.factor(W);
      ASSERT_EQ(reusing.factor(W), ok) << "c = " << c;
      if (!ok) continue;
      std::vector<double> x(n), y(n);
      for (std::size_t i = 0; i < n; ++i) x[i] = y[i] = u(rng);
      fresh.solve(x);
      reusing.solve(y);
      for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(x[i], y[i]) << "ordered " << ordered << ", c = " << c << ", i = " << i;
      EXPECT_EQ(reusing.nonzeros(), fresh.nonzeros());
    }
    EXPECT_EQ(reusing.reusedAnalyses(), ordered ? 6 : 4);
  }
}

// The pattern of A as factor(A, pattern) takes it.
std::vector<std::uint64_t> patternOf(const rt::DenseMatrix& A) {
  std::vector<std::uint64_t> p(A.rows, 0);
  for (std::size_t i = 0; i < A.rows; ++i)
    for (std::size_t j = 0; j < A.cols; ++j)
      if (A(i, j) != 0.0) p[i] |= std::uint64_t{1} << j;
  return p;
}

// Matrices of one pattern whose factors lose an entry to cancellation (U(1, 2) = 0.5 - 0.5 * 1)
// and regain it: factored in turn with their patterns given, they solve with the bits and the
// nonzeros of a fresh factorisation of each. In 3 rows the factors have a few entries; in 6 (a
// chain below, a full first row) enough to be taken several at a time.
TEST(LU, ReusedAnalysisFollowsAnEntryThatCancels) {
  for (const std::size_t n : {3u, 6u}) {
    rt::DenseMatrix A(n, n);
    A(0, 0) = 2, A(0, 1) = 1, A(0, 2) = 1, A(1, 0) = 1, A(1, 1) = 3, A(2, 1) = 1, A(2, 2) = 4;
    for (std::size_t i = 3; i < n; ++i) {
      A(0, i) = 0.25;
      A(i, i - 1) = 1.0;
      A(i, i) = 4.0;
    }
    rt::LU reusing;
    std::size_t full = 0;
    for (const double a12 : {0.7, 0.5, 0.7, 0.6}) {
      A(1, 2) = a12;
      rt::LU fresh;
      ASSERT_TRUE(fresh.factor(A));
      ASSERT_TRUE(reusing.factor(A, patternOf(A).data()));
      if (a12 == 0.7) full = fresh.nonzeros();
      if (a12 == 0.5) {
        EXPECT_EQ(fresh.nonzeros(), full - 1) << "n " << n;
      }
      EXPECT_EQ(reusing.nonzeros(), fresh.nonzeros()) << "n " << n << ", a12 " << a12;
      std::vector<double> x(n), y(n);
      for (std::size_t i = 0; i < n; ++i) x[i] = y[i] = 1.0 - 0.75 * static_cast<double>(i);
      fresh.solve(x);
      reusing.solve(y);
      for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(x[i], y[i]) << "n " << n << ", a12 " << a12 << ", i " << i;
    }
    EXPECT_EQ(reusing.reusedAnalyses(), 3) << "n " << n;
  }
}

// An arrow: a full first row and column and the diagonal. Eliminated in the natural order it
// fills completely; its order takes the first row and column last, without fill. The factors
// solve as well, also when one diagonal entry is too small for its column: the pivot of the
// order then leaves for the largest, as in partial pivoting (a pivot of 1e-9 would cost some
// nine digits), at the price of some fill.
TEST(LU, OrderedFactorsOfAnArrowHaveNoFill) {
  const std::size_t n = 12;
  for (const bool tiny : {false, true}) {
    rt::DenseMatrix A(n, n);
    for (std::size_t i = 0; i < n; ++i) {
      A(i, i) = 4.0 + static_cast<double>(i % 3);
      A(0, i) += 1.0;
      A(i, 0) += 1.0 + 0.1 * static_cast<double>(i);
    }
    if (tiny) A(5, 5) = 1e-9;
    std::vector<double> x(n), b(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) x[i] = 1.0 - 0.25 * static_cast<double>(i);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) b[i] += A(i, j) * x[j];
    rt::LU natural, ordered;
    ordered.setOrdering(true);
    ASSERT_TRUE(natural.factor(A));
    ASSERT_TRUE(ordered.factor(A));
    if (tiny) {
      EXPECT_GT(ordered.nonzeros(), 2 * (n - 1));
    } else {
      EXPECT_EQ(natural.nonzeros(), n * n - n);
      EXPECT_EQ(ordered.nonzeros(), 2 * (n - 1));
    }
    ordered.solve(b);
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(b[i], x[i], 1e-14) << "tiny " << tiny;
  }
}

class LUSingular : public testing::TestWithParam<bool> {};

TEST_P(LUSingular, ReportsSingularAndNonFiniteMatrices) {
  rt::DenseMatrix singular(2, 2);
  singular.a = {1, 2, 2, 4};
  rt::DenseMatrix nonFinite(2, 2);
  nonFinite.a = {NAN, 0, 0, 1};
  rt::LU lu;
  lu.setOrdering(GetParam());
  EXPECT_FALSE(lu.factor(singular));
  EXPECT_FALSE(lu.factor(nonFinite));
  // A singular matrix of an analysed pattern, and after it one that is not.
  rt::DenseMatrix regular(2, 2);
  regular.a = {1, 2, 3, 4};
  EXPECT_TRUE(lu.factor(regular));
  EXPECT_FALSE(lu.factor(singular));
  EXPECT_TRUE(lu.factor(regular));
  EXPECT_EQ(lu.reusedAnalyses(), 1);
  std::vector<double> b = {5.0, 11.0};  // regular * (1, 2)
  lu.solve(b);
  EXPECT_NEAR(b[0], 1.0, 1e-15);
  EXPECT_NEAR(b[1], 2.0, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutOrder, LUSingular, testing::Bool());

}  // namespace
