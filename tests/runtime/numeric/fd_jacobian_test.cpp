// The finite-difference Jacobian: close to the analytic one over states of very different
// sizes, counted as Jacobian work, and usable at the edge of where the derivative is defined.
#include "runtime/numeric/fd_jacobian.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rt {
namespace {

// f(y) = (y0 y1, sin y1 + y2^2, exp(-y0) + 1e-8 y2), with its analytic Jacobian.
void rhs(double, const Vec& y, Vec& f) {
  f[0] = y[0] * y[1];
  f[1] = std::sin(y[1]) + y[2] * y[2];
  f[2] = std::exp(-y[0]) + 1e-8 * y[2];
}

DenseMatrix analytic(const Vec& y) {
  DenseMatrix J(3, 3);
  J(0, 0) = y[1];
  J(0, 1) = y[0];
  J(1, 1) = std::cos(y[1]);
  J(1, 2) = 2 * y[2];
  J(2, 0) = -std::exp(-y[0]);
  J(2, 2) = 1e-8;
  return J;
}

TEST(FdJacobian, AgreesWithTheAnalyticJacobianAndCountsItsWork) {
  for (const Vec& y : {Vec{0.5, -1.2, 3.0}, Vec{-40.0, 1e3, -1e-3}, Vec{1e-9, 0.0, 2e5}}) {
    Problem problem(rhs, 3);
    Vec fy;
    problem.eval(0.0, y, fy);
    DenseMatrix J;
    fdJacobian(problem, 0.0, y, fy, Vec(3, 1e-3), J);
    const DenseMatrix A = analytic(y);
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        // Forward differences with increments tied to the state: errors of order sqrt(eps)
        // relative to the row's scale, a little more where curvature or rounding weigh in.
        double rowScale = 0;
        for (std::size_t m = 0; m < 3; ++m)
          rowScale = std::max(rowScale, std::abs(A(i, m)) * std::max(std::abs(y[m]), 1e-3));
        EXPECT_NEAR(J(i, j) * std::max(std::abs(y[j]), 1e-3),
                    A(i, j) * std::max(std::abs(y[j]), 1e-3), 1e-4 * rowScale + 1e-12)
            << "J(" << i << ", " << j << ") at y = (" << y[0] << ", " << y[1] << ", " << y[2]
            << ")";
      }
    EXPECT_EQ(problem.stats.jacobianEvals, 1);
    // One evaluation a column; a column of a state below the typical size whose difference is
    // near rounding (the first two of the last point) is differenced a second time.
    const bool smallStates = std::abs(y[0]) < 1e-3;
    EXPECT_EQ(problem.stats.jacobianRhsEvals, smallStates ? 5 : 3);
    EXPECT_EQ(problem.stats.rhsEvals, 1 + problem.stats.jacobianRhsEvals);
  }
}

// A pyrolysis (the E5 problem of the stiff test set) keeps y3 - y2 + y4 constant; at its start
// three states are zero and AbsTol / RelTol = 1e-20. Increments of sqrt(eps) 1e-20 made the
// columns of y3 and y4 mostly rounding, so that c^T J, c = (0, -1, 1, 1), came out near 0.2
// and the Newton iterations lost the invariant.
TEST(FdJacobian, KeepsALinearInvariantAtZeroStatesWithATinyTypicalSize) {
  auto e5 = [](double, const Vec& y, Vec& dy) {
    constexpr double A = 7.89e-10, B = 1.1e7, C = 1.13e3, M = 1e6;
    dy[0] = -A * y[0] - B * y[0] * y[2];
    dy[1] = A * y[0] - M * C * y[1] * y[2];
    dy[3] = B * y[0] * y[2] - C * y[3];
    dy[2] = dy[1] - dy[3];
  };
  const Vec y = {1.76e-3, 0.0, 0.0, 0.0};
  Problem problem(e5, 4);
  Vec fy;
  problem.eval(0.0, y, fy);
  DenseMatrix J;
  fdJacobian(problem, 0.0, y, fy, Vec(4, 1e-20), J);
  for (std::size_t j = 0; j < 4; ++j) {
    double size = 0;
    for (std::size_t i = 0; i < 4; ++i) size = std::max(size, std::abs(J(i, j)));
    EXPECT_LE(std::abs(-J(1, j) + J(2, j) + J(3, j)), 1e-10 * size) << "column " << j;
  }
  EXPECT_NEAR(J(3, 2), 1.1e7 * 1.76e-3, 1e-8 * 1.1e7 * 1.76e-3);
}

// log(1 - y) just below its pole: the forward increment leaves the domain.
TEST(FdJacobian, DifferencesFromTheOtherSideWhereTheIncrementLeavesTheDomain) {
  auto f = [](double, const Vec& y, Vec& dydt) { dydt[0] = std::log(1.0 - y[0]); };
  const Vec y = {1.0 - 1e-9};
  Problem problem(f, 1);
  Vec fy;
  problem.eval(0.0, y, fy);
  DenseMatrix J;
  fdJacobian(problem, 0.0, y, fy, Vec(1, 1.0), J);
  ASSERT_TRUE(std::isfinite(J(0, 0)));
  EXPECT_LT(J(0, 0), -1e7);  // d/dy log(1 - y) = -1 / (1 - y) = -1e9; a one-sided secant
  EXPECT_EQ(problem.stats.jacobianRhsEvals, 2);
}

}  // namespace
}  // namespace rt
