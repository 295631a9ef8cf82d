// The model's Jacobian from dual numbers against central differences of the evaluations, and
// entries that the equations give in closed form.
#include "model/jacobian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "model/equations.h"
#include "model/rate_shapes.h"
#include "model_fixture.h"

namespace vemtor {
namespace {

TEST(ModelJacobian, MatchesCentralDifferences) {
  std::mt19937 rng(33);
  std::uniform_real_distribution<double> state(0.05, 3.0);
  for (double light : {0.0, 1.0, 0.6}) {
    RunContext ctx = testing::contextWithLight({light});
    rt::DenseMatrix J;  // refilled at every trial, as the solvers do
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<double> y(21), up, down, fUp, fDown;
      for (double& v : y) v = state(rng);
      modelJacobian(ctx, 1.0, y, J);
      ASSERT_EQ(J.rows, 21u);
      ASSERT_EQ(J.cols, 21u);
      rt::DenseMatrix fresh;
      modelJacobian(ctx, 1.0, y, fresh);
      EXPECT_EQ(J.a, fresh.a) << "a refilled Jacobian differs from a fresh one";
      for (std::size_t j = 0; j < 21; ++j) {
        const double h = 1e-5 * y[j];
        up = down = y;
        up[j] += h;
        down[j] -= h;
        equations(ctx, 1.0, up, fUp);
        equations(ctx, 1.0, down, fDown);
        const double step = up[j] - down[j];
        for (std::size_t i = 0; i < 21; ++i) {
          const double fd = (fUp[i] - fDown[i]) / step;
          // Truncation ~ h^2 |f'''|, rounding ~ eps |f| / h: far below 1e-6 at these scales.
          EXPECT_NEAR(J(i, j), fd, 1e-6 * (1 + std::abs(fd)))
              << "d dydt(" << i + 1 << ") / d y(" << j + 1 << ") at light " << light;
        }
      }
    }
  }
}

// Transfers are linear in their state, removals saturate with the derivative V K / (K + x)^2,
// and a derivative does not depend on states outside its equation.
TEST(ModelJacobian, ClosedFormEntries) {
  RunContext ctx = testing::contextWithLight({1.0});
  const std::vector<double>& p = ctx.PARAM_VALS;
  auto P = [&](int k) { return p[k - 1]; };
  const std::vector<double> y = testing::exampleStates();
  auto Y = [&](int k) { return y[k - 1]; };
  rt::DenseMatrix J;
  modelJacobian(ctx, 2.0, y, J);
  auto removalSlope = [](double V, double K, double x) { return V * K / ((K + x) * (K + x)); };
  struct Entry {
    int row, column;
    double value;
  };
  const std::vector<Entry> entries = {
      {2, 17, P(79)},
      {2, 1, P(10)},
      {3, 2, P(11)},
      {16, 15, P(72)},
      {17, 17, -removalSlope(P(8), P(9), Y(17))},
      {21, 21, -removalSlope(P(69), P(70), Y(21))},
      {13, 13, -removalSlope(P(63), P(62), Y(13)) - P(64) * 1.0},
      {17, 1, 0.0},
      {1, 2, 0.0},
      {7, 1, 0.0},
      {14, 14, -removalSlope(P(69), P(70), Y(14))},
  };
  for (const Entry& e : entries)
    EXPECT_NEAR(J(e.row - 1, e.column - 1), e.value, 4e-16 * std::abs(e.value))
        << "d dydt(" << e.row << ") / d y(" << e.column << ")";
  // The Hill activation of y(7) by y(6): d/dx (V x^n / (K^n + x^n)) = V n x^(n-1) K^n / (K^n +
  // x^n)^2.
  const double n = P(34), K = P(35), x = Y(6);
  const double Kn = std::pow(K, n), xn = std::pow(x, n);
  const double slope = P(33) * n * std::pow(x, n - 1) * Kn / ((Kn + xn) * (Kn + xn));
  EXPECT_NEAR(J(6, 5), slope, 1e-14 * std::abs(slope));
  // At x = 0 the slope n x^(n-1) of a Hill power with n > 1 is zero, not 0 / 0.
  ASSERT_GT(n, 1.0);
  std::vector<double> y0 = y;
  y0[5] = 0.0;
  modelJacobian(ctx, 2.0, y0, J);
  EXPECT_EQ(J(6, 5), 0.0);
}

// Like an evaluation, the Jacobian needs a light value and moves the cursors as one would.
TEST(ModelJacobian, LooksUpLikeAnEvaluation) {
  RunContext evaluated = testing::contextWithLight({1.0});
  evaluated.LD_DEF.appendRow({12, 0.0});
  RunContext differentiated = evaluated;
  std::vector<double> d;
  rt::DenseMatrix J;
  for (double t : {3.0, 13.0, 12.0, 1.0}) {
    equations(evaluated, t, testing::exampleStates(), d);
    modelJacobian(differentiated, t, testing::exampleStates(), J);
    EXPECT_EQ(differentiated.LD_idx, evaluated.LD_idx) << t;
  }
  differentiated.HAS_LD = 0;
  EXPECT_THROW(modelJacobian(differentiated, 1.0, testing::exampleStates(), J), std::runtime_error);
}

}  // namespace
}  // namespace vemtor
