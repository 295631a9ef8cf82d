// The iteration matrix I - c J: factored anew only for a new J or a c beyond the reuse bound,
// and solving with the factors that are there.
#include <gtest/gtest.h>

#include <limits>

#include "runtime/ode/iteration_matrix.h"

namespace rt::ode {
namespace {

// f = A y with A = [[-2, 1], [0, -100]].
Problem linearProblem() {
  return Problem(
      [](double, const Vec& y, Vec& dydt) {
        dydt[0] = -2.0 * y[0] + y[1];
        dydt[1] = -100.0 * y[1];
      },
      2,
      [](double, const Vec&, DenseMatrix& J) {
        J(0, 0) = -2.0;
        J(0, 1) = 1.0;
        J(1, 1) = -100.0;
      });
}

// x = (I - c A)^{-1} b for b = (1, 1).
Vec exactSolution(double c) {
  const double x1 = 1.0 / (1.0 + 100.0 * c);
  return {(1.0 + c * x1) / (1.0 + 2.0 * c), x1};
}

TEST(IterationMatrix, RefactorsOnlyBeyondTheReuseBound) {
  struct Case {
    double bound, c;
    long factorisations;  // after factor(0.1) and factor(c)
    double cOfFactors;
  };
  for (const Case& k :
       {Case{0.0, 0.1, 1, 0.1}, Case{0.0, 0.11, 2, 0.11}, Case{0.3, 0.129, 1, 0.1},
        Case{0.3, 0.071, 1, 0.1}, Case{0.3, 0.131, 2, 0.131}, Case{0.3, 0.069, 2, 0.069}}) {
    SCOPED_TRACE(testing::Message() << "bound " << k.bound << ", c " << k.c);
    Problem problem = linearProblem();
    IterationMatrix m;
    m.start(problem, 1.0);
    m.setReuseBound(k.bound);
    m.formJacobian(0.0, {1.0, 1.0});
    ASSERT_TRUE(m.factor(0.1));
    ASSERT_TRUE(m.factor(k.c));
    EXPECT_EQ(problem.stats.luDecompositions, k.factorisations);
    EXPECT_DOUBLE_EQ(m.c(), k.cOfFactors);
    EXPECT_DOUBLE_EQ(m.cWanted(), k.c);
    Vec b = {1.0, 1.0};
    m.solve(b);
    const Vec x = exactSolution(k.cOfFactors);
    EXPECT_NEAR(b[0], x[0], 1e-14);
    EXPECT_NEAR(b[1], x[1], 1e-14);
  }
}

TEST(IterationMatrix, NewJacobianOrRefreshFactorsForTheExactC) {
  Problem problem = linearProblem();
  IterationMatrix m;
  m.start(problem, 1.0);
  m.setReuseBound(0.3);
  m.formJacobian(0.0, {1.0, 1.0});
  ASSERT_TRUE(m.factor(0.1));
  m.refresh();
  ASSERT_TRUE(m.factor(0.12));
  EXPECT_DOUBLE_EQ(m.c(), 0.12);
  m.formJacobian(0.0, {1.0, 1.0});
  ASSERT_TRUE(m.factor(0.1));
  EXPECT_DOUBLE_EQ(m.c(), 0.1);
  EXPECT_EQ(problem.stats.luDecompositions, 3);
}

// One Jacobian factored at many c in turn must give the bits of its first factorisation at
// each c: also where c J(i, j) of a nonzero underflows to zero (0.4 times the least subnormal),
// for c = 0, and after a c that is not finite.
TEST(IterationMatrix, RefactoringOneJacobianGivesTheBitsOfAFirstFactorisation) {
  const std::size_t n = 21;
  DenseMatrix A(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    A(i, i) = -1.0 - 0.1 * static_cast<double>(i);
    A(i, (i + 1) % n) = 0.5;
    if (i % 3 == 0) A(i, (i * 7 + 2) % n) = -2.0;
  }
  for (std::size_t i = 0; i < n; i += 2)
    A(i, (i + 5) % n) = std::numeric_limits<double>::denorm_min();
  const auto problem = [&A, n] {
    return Problem([](double, const Vec&, Vec& dydt) { dydt.assign(dydt.size(), 0.0); }, n,
                   [&A](double, const Vec&, DenseMatrix& J) { J = A; });
  };
  const Vec y(n, 1.0);
  for (const bool ordered : {false, true}) {
    Problem reused = problem();
    IterationMatrix m;
    m.start(reused, 1.0);
    m.setOrdering(ordered);
    m.formJacobian(0.0, y);
    for (const double c :
         {0.1, 0.5, 0.4, 0.2, std::numeric_limits<double>::infinity(), 0.3, 0.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << "ordered " << ordered << ", c " << c);
      Problem once = problem();
      IterationMatrix first;
      first.start(once, 1.0);
      first.setOrdering(ordered);
      first.formJacobian(0.0, y);
      const bool ok = first.factor(c);
      ASSERT_EQ(m.factor(c), ok);
      if (!ok) continue;
      Vec a(n), b(n);
      for (std::size_t i = 0; i < n; ++i) a[i] = b[i] = 1.0 / (1.0 + static_cast<double>(i));
      first.solve(a);
      m.solve(b);
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(a[i], b[i]) << "i = " << i;
    }
  }
}

}  // namespace
}  // namespace rt::ode
