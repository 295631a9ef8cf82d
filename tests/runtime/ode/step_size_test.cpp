#include "runtime/ode/step_size.h"

#include <gtest/gtest.h>

#include <string>

namespace rt::ode {
namespace {

struct TargetCase {
  std::string name;
  double t, h, hMax, tEnd;
  double target, hAfter;
  bool last;
};

class StepTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(StepTarget, StaysWithinMaxStepAndLandsOnTheEnd) {
  const TargetCase& c = GetParam();
  StepControl control;
  control.t0 = c.t;
  control.tEnd = c.tEnd;
  control.direction = c.tEnd > c.t ? 1 : -1;
  control.hMax = c.hMax;
  double h = c.h;
  bool last = false;
  EXPECT_EQ(stepTarget(c.t, h, control, c.tEnd, last), c.target);
  EXPECT_EQ(h, c.hAfter);
  EXPECT_EQ(last, c.last);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepTarget,
    ::testing::Values(TargetCase{"Plain", 0, 0.5, 1, 10, 0.5, 0.5, false},
                      TargetCase{"ClampedToMaxStep", 0, 3, 1, 10, 1, 1, false},
                      TargetCase{"StretchedToTheEnd", 9, 0.95, 1, 10, 10, 1, true},
                      TargetCase{"ShortenedToTheEnd", 9.5, 1, 1, 10, 10, 0.5, true},
                      // Stretching past MaxStep would break the bound: take MaxStep instead.
                      TargetCase{"NotStretchedPastMaxStep", 8.96, 1, 1, 10, 9.96, 1, false},
                      // ... except by the drift of a time reached through many steps.
                      TargetCase{"RoundingDriftIsNoObstacle", 9 - 1e-12, 1, 1, 10, 10, 1 + 1e-12,
                                 true},
                      TargetCase{"Backward", 10, 0.5, 1, 0, 9.5, 0.5, false},
                      TargetCase{"BackwardToTheEnd", 0.52, 0.5, 1, 0, 0, 0.52, true}),
    [](const auto& info) { return info.param.name; });

TEST(MinStep, IsSixteenUnitsInTheLastPlace) {
  EXPECT_EQ(minStep(1.0), 16 * 2.220446049250313e-16);
  EXPECT_EQ(minStep(-1.0), minStep(1.0));
  EXPECT_GT(minStep(0.0), 0.0);
  EXPECT_GT(240.0 + minStep(240.0), 240.0);
}

}  // namespace
}  // namespace rt::ode
