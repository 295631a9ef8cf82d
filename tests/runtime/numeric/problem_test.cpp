#include "runtime/numeric/problem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace rt {
namespace {

// A Jacobian function that writes one entry: J(0, 0) = t.
Problem diagonalProblem(std::vector<double>& seen) {
  const Rhs f = [&seen](double t, const Vec&, Vec& d) {
    seen.push_back(t);
    d.assign(2, t);
  };
  const JacobianFunction jacobian = [&seen](double t, const Vec&, DenseMatrix& J) {
    seen.push_back(t);
    J(0, 0) = t;
  };
  return Problem(f, 2, jacobian);
}

// J arrives zeroed when it has another size, and as it was left otherwise: what the function
// does not write stays as the last Jacobian left it.
TEST(ProblemJacobian, ArrivesZeroedOnlyWhenItHasAnotherSize) {
  std::vector<double> seen;
  Problem problem = diagonalProblem(seen);
  const Vec y(2, 0.0), typical(2, 1.0);
  DenseMatrix J(3, 3);
  J.a.assign(9, 7.0);
  problem.formJacobian(2.0, y, typical, J);
  EXPECT_EQ(J.rows, 2u);
  EXPECT_EQ(J.a, (std::vector<double>{2.0, 0.0, 0.0, 0.0}));
  J(1, 1) = 5.0;
  problem.formJacobian(3.0, y, typical, J);
  EXPECT_EQ(J.a, (std::vector<double>{3.0, 0.0, 0.0, 5.0}));
  EXPECT_EQ(problem.stats.jacobianEvals, 2);
}

// Evaluations of f and of the Jacobian take their times within the window set last.
TEST(ProblemWindow, EvaluationsTakeTheirTimesWithinIt) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> seen;
  Problem problem = diagonalProblem(seen);
  const Vec y(2, 0.0), typical(2, 1.0);
  Vec f;
  DenseMatrix J;
  problem.eval(5.0, y, f);
  problem.evaluateWithin({-inf, 1.0});
  problem.eval(5.0, y, f);
  problem.eval(0.5, y, f);
  problem.formJacobian(5.0, y, typical, J);
  problem.evaluateWithin({2.0, 3.0});
  problem.eval(1.0, y, f);
  problem.eval(4.0, y, f);
  problem.eval(std::nan(""), y, f);
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(std::vector<double>(seen.begin(), seen.end() - 1),
            (std::vector<double>{5.0, 1.0, 0.5, 1.0, 2.0, 3.0}));
  EXPECT_TRUE(std::isnan(seen.back()));
}

}  // namespace
}  // namespace rt
