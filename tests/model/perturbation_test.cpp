/*
 * Checks how timed changes act on parameters and on states. One half builds a context holding
 * parameter windows and reads the values in force at a time through param_t; the other lists state
 * changes and passes a state vector through state_t. A parameter change lasts as long as its
 * window and is worked out afresh from the base values, while a state change acts only at its
 * exact time and its result is held at zero or above. In both, records act in list order and a bad
 * number raises an error naming the record.
 */
#include "model/perturbation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vemtor {
namespace {

// Only parameter 12 differs from 1, so a change applied to a neighbouring entry would not give the
// expected values.
RunContext withParams(std::vector<ParamPerturbation> pets) {
  RunContext ctx;
  ctx.PARAM_VALS.assign(88, 1.0);
  ctx.PARAM_VALS[11] = 2;  // parameter 12
  ctx.PARAM_PET = std::move(pets);
  return ctx;
}

double param12(const RunContext& ctx, double t) {
  std::vector<double> P;
  param_t(ctx, t, P);
  EXPECT_EQ(P.size(), ctx.PARAM_VALS.size());
  return P[11];
}

TEST(ParamT, WorkedExampleOfTwoWindowsOnOneParameter) {
  // The second window ends before it starts, so it never closes. At 30 both act in list order, 2 *
  // 0.5 + 1 = 2; the reverse order would give 1.5. From 36 only the addition is left, 2 + 1 = 3.
  const RunContext ctx = withParams({{12, 24, 36, 0.5, 'f'}, {12, 30, 10, 1, 'p'}});
  const std::vector<std::pair<double, double>> cases = {
      {20, 2}, {24, 1}, {30, 2}, {36, 3}, {500, 3}};
  for (const auto& [t, expected] : cases) EXPECT_EQ(param12(ctx, t), expected) << "t = " << t;
}

TEST(ParamT, WindowOpensAtOnAndIsClosedAtOff) {
  struct Case {
    double on, off, t;
    bool active;
  };
  // Equal on and off times give a window that never opens.
  const std::vector<Case> cases = {
      {24, 36, 23.999, false}, {24, 36, 24, true},      {24, 36, 35.999, true}, {24, 36, 36, false},
      {24, 24, 24, false},     {30, 10, 29.999, false}, {30, 10, 30, true},     {30, 10, 1e9, true},
  };
  for (const Case& c : cases) {
    const RunContext ctx = withParams({{12, c.on, c.off, 5, 'a'}});
    EXPECT_EQ(param12(ctx, c.t), c.active ? 5 : 2) << c.on << " " << c.off << " " << c.t;
  }
}

TEST(ParamT, KindsSetScaleOrAdd) {
  // Kinds are case-sensitive: 'A' and 'F' fall through to adding, 2 + 3 = 5.
  const std::vector<std::pair<char, double>> cases = {
      {'a', 3}, {'f', 6}, {'p', 5}, {'A', 5}, {'F', 5}};
  for (const auto& [type, expected] : cases) {
    const RunContext ctx = withParams({{12, 0, 10, 3, type}});
    EXPECT_EQ(param12(ctx, 1), expected) << type;
  }
}

TEST(ParamT, WithoutPerturbationsCopiesTheBaseValuesIntoReusedStorage) {
  const RunContext ctx = withParams({});
  // Starts longer than the 88 base values, so param_t must shrink it as well as overwrite it.
  std::vector<double> P(200, -7.0);
  param_t(ctx, 3, P);
  EXPECT_EQ(P, ctx.PARAM_VALS);
}

TEST(ParamT, NumberOutsideTheVectorNamesRecordNumberAndLength) {
  for (int param : {0, -2, 89}) {
    for (char type : {'a', 'f', 'p'}) {
      // The valid first record shows that the message counts records from 1.
      const RunContext ctx = withParams({{12, 0, 10, 1, 'f'}, {param, 0, 10, 1, type}});
      try {
        std::vector<double> P;
        param_t(ctx, 1, P);
        FAIL() << "expected an error for parameter " << param;
      } catch (const std::runtime_error& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("record 2"), std::string::npos) << msg;
        EXPECT_NE(msg.find(".pmpt"), std::string::npos) << msg;
        EXPECT_NE(msg.find("parameter " + std::to_string(param)), std::string::npos) << msg;
        EXPECT_NE(msg.find("88 entries"), std::string::npos) << msg;
      }
    }
  }
}

TEST(ParamT, BadNumberInAWindowThatIsNotOpenDoesNotAct) {
  // Number 500 exceeds the 88 entries, yet it is tolerated until its window opens at 24.
  const RunContext ctx = withParams({{500, 24, 36, 1, 'a'}});
  EXPECT_EQ(param12(ctx, 10), 2);
}

RunContext withStates(std::vector<StatePerturbation> pets) {
  RunContext ctx;
  ctx.STATE_PET = std::move(pets);
  return ctx;
}

TEST(StateT, WorkedExample) {
  // At 48 the third state goes 0.8 * 2 - 3 = -1.4, which is raised to 0.
  const RunContext ctx = withStates({{3, 48, 2, 'f'}, {3, 48, -3, 'p'}, {5, 24, 1, 'a'}});
  const std::vector<double> yt = {0.1, 0.2, 0.8, 0.4, 0.5};
  EXPECT_EQ(state_t(ctx, yt, 48), (std::vector<double>{0.1, 0.2, 0, 0.4, 0.5}));
  EXPECT_EQ(state_t(ctx, yt, 24), (std::vector<double>{0.1, 0.2, 0.8, 0.4, 1}));
  EXPECT_EQ(state_t(ctx, yt, 0), yt);
}

TEST(StateT, ClampFollowsEveryKindAndTouchesOnlyTheChangedEntry) {
  struct Case {
    StatePerturbation pet;
    double expected;
  };
  const std::vector<Case> cases = {
      {{2, 0, -1, 'a'}, 0},       {{2, 0, -2, 'f'}, 0},  {{2, 0, -1, 'p'}, 0},
      {{2, 0, 0.25, 'f'}, 0.125}, {{2, 0, 1, 'F'}, 1.5},
  };
  for (const Case& c : cases) {
    // The negative neighbours must come back unchanged, since the clamp is not applied to the
    // whole vector.
    const std::vector<double> y = state_t(withStates({c.pet}), {-1.0, 0.5, -3.0}, 0);
    EXPECT_EQ(y, (std::vector<double>{-1.0, c.expected, -3.0})) << c.pet.type << c.pet.size;
  }
}

TEST(StateT, TimesMustMatchExactly) {
  // This is the next double above 24, so even the smallest tolerance would let the record act.
  const RunContext ctx = withStates({{1, 24.000000000000004, 5, 'a'}});
  EXPECT_EQ(state_t(ctx, {1.0}, 24), std::vector<double>{1.0});
}

TEST(StateT, NumberOutsideTheVectorNamesRecordNumberAndLength) {
  for (int state : {0, 22}) {
    for (char type : {'a', 'f', 'p'}) {
      // The first record does not match time 5 but still counts, so the bad one is record 3.
      const RunContext ctx = withStates({{1, 0, 1, 'a'}, {2, 5, 1, 'a'}, {state, 5, 1, type}});
      try {
        state_t(ctx, std::vector<double>(21, 1.0), 5);
        FAIL() << "expected an error for state " << state;
      } catch (const std::runtime_error& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("record 3"), std::string::npos) << msg;
        EXPECT_NE(msg.find(".stpt"), std::string::npos) << msg;
        EXPECT_NE(msg.find("state " + std::to_string(state)), std::string::npos) << msg;
        EXPECT_NE(msg.find("21 entries"), std::string::npos) << msg;
      }
    }
  }
}

}  // namespace
}  // namespace vemtor
