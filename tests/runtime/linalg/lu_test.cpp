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

TEST(LU, ReportsSingularAndNonFiniteMatrices) {
  rt::DenseMatrix singular(2, 2);
  singular.a = {1, 2, 2, 4};
  rt::DenseMatrix nonFinite(2, 2);
  nonFinite.a = {NAN, 0, 0, 1};
  rt::LU lu;
  EXPECT_FALSE(lu.factor(singular));
  EXPECT_FALSE(lu.factor(nonFinite));
}

}  // namespace
