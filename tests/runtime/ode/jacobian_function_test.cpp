// A Jacobian function in the options takes the place of the finite differences in every
// method that needs a Jacobian; without one, the methods difference as before.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/ode/integrate.h"

namespace rt::ode {
namespace {

// y1' = -1000 (y1 - cos t), y2' = y1 - y2: stiff, with the solution near y1 = cos t.
void rhs(double t, const Vec& y, Vec& dydt) {
  dydt[0] = -1000.0 * (y[0] - std::cos(t));
  dydt[1] = y[0] - y[1];
}

void jacobian(double, const Vec&, DenseMatrix& J) {
  J(0, 0) = -1000.0;
  J(1, 0) = 1.0;
  J(1, 1) = -1.0;
}

class JacobianFunction : public ::testing::TestWithParam<std::string> {};

TEST_P(JacobianFunction, ReplacesTheFiniteDifferences) {
  Options differenced;
  differenced.RelTol = 1e-6;
  differenced.AbsTol = 1e-9;
  Options exact = differenced;
  long calls = 0;
  exact.Jacobian = [&calls](double t, const Vec& y, DenseMatrix& J) {
    ++calls;
    jacobian(t, y, J);
  };
  const Result a = integrate(GetParam(), rhs, 0.0, 2.0, {0.0, 0.0}, differenced);
  const Result b = integrate(GetParam(), rhs, 0.0, 2.0, {0.0, 0.0}, exact);

  EXPECT_GT(a.stats.jacobianEvals, 0);
  EXPECT_GE(a.stats.jacobianRhsEvals, 2 * a.stats.jacobianEvals);
  EXPECT_EQ(b.stats.jacobianEvals, calls);
  EXPECT_GT(calls, 0);
  // What remains is the time derivative that ode23s and ode23t difference.
  EXPECT_LE(b.stats.jacobianRhsEvals, calls);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(b.y.back()[i], a.y.back()[i], 1e-4);
}

INSTANTIATE_TEST_SUITE_P(ImplicitMethods, JacobianFunction,
                         ::testing::Values("ode15s", "ode23s", "ode23t", "ode23tb"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
}  // namespace rt::ode
