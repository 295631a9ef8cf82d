#include <gtest/gtest.h>

#include <cmath>

#include "runtime/ode/integrate.h"

namespace {

// Without keepStates the driver returns only the last time and state, which must be the same
// as with every state kept, and counts every output time the same.
TEST(IntegrateKeepStates, KeepsOnlyTheLastTimeAndState) {
  const rt::ode::Rhs decay = [](double, const rt::ode::Vec& y, rt::ode::Vec& dydt) {
    dydt[0] = -y[0];
    dydt[1] = -2 * y[1];
  };
  rt::ode::Options full;
  full.MaxStep = 0.1;
  full.Refine = 2;
  rt::ode::Options lean = full;
  lean.keepStates = false;
  int calls = 0;
  lean.OutputFcn = [&calls](double, const rt::ode::Vec&, const std::string& flag) {
    if (flag.empty()) ++calls;
    return 0;
  };
  const auto a = rt::ode::integrate("ode45", decay, 0, 2, {1, 1}, full);
  const auto b = rt::ode::integrate("ode45", decay, 0, 2, {1, 1}, lean);
  EXPECT_EQ(a.y.size(), a.t.size());
  EXPECT_EQ(a.points, a.t.size());
  EXPECT_EQ(b.points, a.points);
  ASSERT_EQ(b.t.size(), 1u);
  EXPECT_EQ(b.t.back(), a.t.back());
  ASSERT_EQ(b.y.size(), 1u);
  EXPECT_EQ(b.y.back(), a.y.back());
  EXPECT_EQ(static_cast<std::size_t>(calls), b.points - 1);
  EXPECT_NEAR(b.y.back()[0], std::exp(-2.0), 1e-6);
}

}  // namespace
