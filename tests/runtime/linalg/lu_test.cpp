#include "runtime/linalg/lu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Solves A x = A * xTrue for random well-conditioned systems of several sizes.
TEST(LU, SolvesRandomSystemsToRoundingAccuracy) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (std::size_t n : {1u, 2u, 5u, 21u, 63u}) {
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
  rt::LU reusing;
  for (double c : {0.1, 0.12, 0.5, 20.0, 25.0, 0.1, 0.11, 3.0, 0.0}) {
    rt::DenseMatrix W = iterationMatrix(c);
    if (c == 3.0) W(4, 4) = 0.0;  // a zero of the pattern: the pattern changes
    rt::LU fresh;
    const bool ok = fresh.factor(W);
    ASSERT_EQ(reusing.factor(W), ok) << "c = " << c;
    if (!ok) continue;
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = y[i] = u(rng);
    fresh.solve(x);
    reusing.solve(y);
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(x[i], y[i]) << "c = " << c << ", i = " << i;
    EXPECT_EQ(reusing.nonzeros(), fresh.nonzeros());
  }
  // 0.12 and 0.5 reuse the analysis of 0.1; 20 exchanges rows where 0.1 did not, and 25 reuses
  // its analysis, interchanges included; 0.1 returns to the first interchanges, reused by 0.11;
  // 3.0 (a zero in the pattern) and 0.0 (the identity) have patterns of their own.
  EXPECT_EQ(reusing.reusedAnalyses(), 4);
}

TEST(LU, ReportsSingularAndNonFiniteMatrices) {
  rt::DenseMatrix singular(2, 2);
  singular.a = {1, 2, 2, 4};
  rt::DenseMatrix nonFinite(2, 2);
  nonFinite.a = {NAN, 0, 0, 1};
  rt::LU lu;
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

}  // namespace
