// Integration with known discontinuities (breakpoints): every method lands a step on each
// one, restarts there, and keeps its global error within the tolerance on both sides of every
// switch, on problems whose piecewise solutions are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ode/breakpoints.h"
#include "runtime/ode/integrate.h"

namespace rt::ode {
namespace {

// A right-continuous step function: the value of the last switch not after t.
struct StepFunction {
  double before = 0;
  std::vector<double> times;  // ascending
  std::vector<double> values;
  double operator()(double t) const {
    double v = before;
    for (std::size_t i = 0; i < times.size() && times[i] <= t; ++i) v = values[i];
    return v;
  }
};

// A problem with a known piecewise solution, linear in y: y' = -k(t) y + s(t), k and s step
// functions with the same switches.
struct Piecewise {
  std::string name;
  StepFunction k, s;
  double y0;
  // The solution at t, piece by piece (k > 0 on every piece).
  double exact(double t) const {
    double y = y0, from = 0;
    auto advance = [&](double to) {
      const double kk = k(from), ss = s(from);
      y = ss / kk + (y - ss / kk) * std::exp(-kk * (to - from));
      from = to;
    };
    for (const double b : k.times)
      if (b < t) advance(b);
    advance(t);
    return y;
  }
};

// y' = -y + L(t), L switching between 0 and 1: twice within one step of the method (1.3,
// 1.3001), and once at the span's end.
Piecewise lightSwitches() {
  const std::vector<double> at = {0.7, 1.3, 1.3001, 2.0, 3.0};
  return {"LightSwitches", {1.0, at, {1, 1, 1, 1, 1}}, {0.0, at, {1, 0, 1, 0, 1}}, 0.2};
}

// y' = -k y, k raised tenfold inside the window [1, 2.5).
Piecewise parameterWindow() {
  const std::vector<double> at = {1.0, 2.5};
  return {"ParameterWindow", {0.5, at, {5.0, 0.5}}, {0.0, at, {0.0, 0.0}}, 1.0};
}

constexpr double kTEnd = 3.0;

// Switches units in the last place apart, as times computed in two ways come out (0.1 + 0.2
// beside 0.3; a sum of steps two units short of a switch; a window edge two units short of the
// end): each is landed on, the ones a few units ahead in steps of just that length.
Piecewise nearlyCoincidentSwitches() {
  const double twoBefore18 = std::nextafter(std::nextafter(1.8, 0.0), 0.0);
  const double twoBeforeEnd = std::nextafter(std::nextafter(kTEnd, 0.0), 0.0);
  const std::vector<double> at = {0.3, 0.1 + 0.2, twoBefore18, 1.8, twoBeforeEnd, kTEnd};
  return {"NearlyCoincidentSwitches",
          {1.0, at, {2, 1, 3, 1, 2, 1}},
          {0.0, at, {1, 0, 1, 0, 1, 0}},
          0.2};
}

// RelTol of each method's runs (AbsTol a hundredth of it): 1e-3 for the second-order one-step
// methods, whose global error grows like tol^(2/3) (at 1e-6 they reach 14x to 74x on these
// problems, the worst where the solution decays fast inside the window, far from a switch).
double relTolOf(std::string_view method) {
  return method == "ode23s" || method == "ode23t" || method == "ode23tb" ? 1e-3 : 1e-6;
}

struct Case {
  std::string method;
  Piecewise problem;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.method + "_" + info.param.problem.name;
}

class Breakpoints : public ::testing::TestWithParam<Case> {};

// Refine 4: the error is measured at the step ends and inside every step. No evaluation
// before the landing on a breakpoint reaches it; the one after is at it.
TEST_P(Breakpoints, LandsOnEachAndStaysWithinTheToleranceAcrossEverySwitch) {
  const Piecewise& p = GetParam().problem;
  const double kRelTol = relTolOf(GetParam().method), kAbsTol = kRelTol / 100;
  const std::vector<double>& switches = p.k.times;
  std::vector<double> stepEnds;
  std::size_t ahead = 0;  // the first switch not landed on yet
  bool crossed = false;
  std::vector<double> evaluatedAt;  // the first evaluation after each landing
  double worst = 0, worstAt = 0;
  std::size_t calls = 0;
  Options o;
  o.RelTol = kRelTol;
  o.AbsTol = kAbsTol;
  o.Refine = 4;
  o.Breakpoints = switches;
  o.onStep = [&](const Stepper& s) {
    stepEnds.push_back(s.t());
    if (ahead < switches.size() && s.t() == switches[ahead]) ++ahead;
  };
  o.OutputFcn = [&](double t, const Vec& y, const std::string& flag) {
    if (!flag.empty()) return 0;
    ++calls;
    const double e = std::abs(y[0] - p.exact(t)) / (kAbsTol + kRelTol * std::abs(p.exact(t)));
    if (e > worst) worst = e, worstAt = t;
    return 0;
  };
  const Rhs f = [&](double t, const Vec& y, Vec& d) {
    if (ahead < switches.size() && t >= switches[ahead]) crossed = true;
    if (ahead > 0 && evaluatedAt.size() < ahead) evaluatedAt.push_back(t);
    d[0] = -p.k(t) * y[0] + p.s(t);
  };
  const Result r = integrate(GetParam().method, f, 0.0, kTEnd, {p.y0}, o);
  EXPECT_LE(worst, 10.0) << "at t = " << worstAt;
  EXPECT_FALSE(crossed);
  EXPECT_EQ(ahead, switches.size()) << "landed on " << ahead << " of the switches";
  // The restart at each switch inside the span starts from f at the switch itself.
  std::vector<double> inside = switches;
  if (inside.back() == kTEnd) inside.pop_back();
  EXPECT_EQ(std::vector<double>(evaluatedAt.begin(),
                                evaluatedAt.begin() + std::min(evaluatedAt.size(), inside.size())),
            inside);
  EXPECT_EQ(calls, r.t.size() - 1);
  const auto repeated = std::adjacent_find(r.t.begin(), r.t.end(), std::greater_equal<>());
  EXPECT_TRUE(repeated == r.t.end())
      << "the output times are not strictly increasing at " << std::setprecision(17) << *repeated
      << " (point " << repeated - r.t.begin() << " of " << r.t.size() << ")";
  // Steps a few units in the last place long have no points inside.
  if (p.name != "NearlyCoincidentSwitches") {
    EXPECT_EQ(r.t.size(), 4 * stepEnds.size() + 1);
  }
  EXPECT_EQ(r.t.back(), kTEnd);
}

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const std::string_view m : methodNames())
    for (const Piecewise& p : {lightSwitches(), parameterWindow(), nearlyCoincidentSwitches()})
      out.push_back({std::string(m), p});
  return out;
}

INSTANTIATE_TEST_SUITE_P(AllMethods, Breakpoints, ::testing::ValuesIn(cases()), caseName);

// Backward, the breakpoints in decreasing order: the step that ends on b sees the piece above
// b (the one it integrates), the next ones the piece below.
TEST(BreakpointsBackward, EveryMethodLandsOnThemAndSeesTheSideItComesFrom) {
  const StepFunction L{0.0, {1.0, 2.0}, {1.0, 0.0}};
  for (const std::string_view m : methodNames()) {
    const double kRelTol = relTolOf(m), kAbsTol = kRelTol / 100;
    std::vector<double> stepEnds;
    bool crossed = false;
    double b = 2.0;  // the breakpoint the steps come from above toward
    Options o;
    o.RelTol = kRelTol;
    o.AbsTol = kAbsTol;
    o.Breakpoints = {2.0, 1.0};
    o.onStep = [&](const Stepper& s) {
      stepEnds.push_back(s.t());
      if (s.t() == b) b = b == 2.0 ? 1.0 : -1.0;
    };
    const Rhs f = [&](double t, const Vec& y, Vec& d) {
      if (t < b) crossed = true;
      d[0] = -y[0] + L(t);
    };
    const Result r = integrate(m, f, 3.0, 0.0, {0.5}, o);
    EXPECT_FALSE(crossed) << m;
    EXPECT_NE(std::find(stepEnds.begin(), stepEnds.end(), 2.0), stepEnds.end()) << m;
    EXPECT_NE(std::find(stepEnds.begin(), stepEnds.end(), 1.0), stepEnds.end()) << m;
    // Backward from y(3) = 0.5 through the pieces 0 on [2, 3], 1 on [1, 2), 0 below; the
    // solution grows twentyfold, and the error with it.
    const double y2 = 0.5 * std::exp(1.0), y1 = 1.0 + (y2 - 1.0) * std::exp(1.0);
    const double y0 = y1 * std::exp(1.0);
    EXPECT_NEAR(r.y.back()[0], y0, 100 * (kAbsTol + kRelTol * y0)) << m;
  }
}

TEST(BreakpointsOption, TimesAtTheStartOrOutsideTheSpanAreIgnored) {
  std::vector<double> stepEnds;
  Options o;
  o.Breakpoints = {-1.0, 0.0, 0.5, 4.0};
  o.onStep = [&](const Stepper& s) { stepEnds.push_back(s.t()); };
  const Rhs f = [](double, const Vec& y, Vec& d) { d[0] = -y[0]; };
  const Result r = integrate("ode45", f, 0.0, 1.0, {1.0}, o);
  EXPECT_NE(std::find(stepEnds.begin(), stepEnds.end(), 0.5), stepEnds.end());
  EXPECT_EQ(r.t.back(), 1.0);
}

TEST(BreakpointsOption, OutOfOrderOrNaNIsAnErrorNamingTheOption) {
  const Rhs f = [](double, const Vec& y, Vec& d) { d[0] = -y[0]; };
  for (const std::vector<double>& times :
       {std::vector<double>{0.5, 0.2}, std::vector<double>{std::nan("")}}) {
    Options o;
    o.Breakpoints = times;
    try {
      integrate("ode23", f, 0.0, 1.0, {1.0}, o);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("ode23: option Breakpoints"), std::string::npos)
          << e.what();
    }
  }
}

// The times evaluations are taken at, piece by piece: a time at or past the breakpoint ahead
// stands for the time next to it on the step's side; backward, also a time at or above the
// breakpoint passed last stands for the time next to that one below, even where the two
// breakpoints are neighbouring doubles (then the breakpoint ahead decides).
TEST(BreakpointsWindow, TimesAtOrPastABreakpointStandForItsNeighbourOnTheStepsSide) {
  const double inf = std::numeric_limits<double>::infinity();
  const auto below = [&](double t) { return std::nextafter(t, -inf); };
  const auto above = [&](double t) { return std::nextafter(t, inf); };
  const double nan = std::nan("");

  ode::Breakpoints forward({1.0, 2.0}, 0.0, 3.0);
  EXPECT_EQ(forward.window().of(0.5), 0.5);
  EXPECT_EQ(forward.window().of(1.0), below(1.0));
  EXPECT_EQ(forward.window().of(inf), below(1.0));
  EXPECT_EQ(forward.window().of(-inf), -inf);
  EXPECT_TRUE(std::isnan(forward.window().of(nan)));
  forward.pass();
  EXPECT_EQ(forward.window().of(1.0), 1.0);
  EXPECT_EQ(forward.window().of(2.5), below(2.0));
  forward.pass();
  EXPECT_EQ(forward.window().of(2.5), 2.5);

  ode::Breakpoints backward({2.0, 1.0}, 3.0, 0.0);
  EXPECT_EQ(backward.window().of(2.5), 2.5);
  EXPECT_EQ(backward.window().of(2.0), above(2.0));
  backward.pass();
  EXPECT_EQ(backward.window().of(2.0), below(2.0));
  EXPECT_EQ(backward.window().of(1.5), 1.5);
  EXPECT_EQ(backward.window().of(1.0), above(1.0));
  EXPECT_TRUE(std::isnan(backward.window().of(nan)));

  const double b = above(1.0);
  ode::Breakpoints neighbours({b, 1.0}, 3.0, 0.0);
  neighbours.pass();
  EXPECT_EQ(neighbours.window().of(0.5), b);
  EXPECT_EQ(neighbours.window().of(1.0), b);
  EXPECT_EQ(neighbours.window().of(b), 1.0);
  EXPECT_EQ(neighbours.window().of(2.0), 1.0);

  // Through zero, whatever the sign of the zeros.
  ode::Breakpoints atZero({0.0}, -1.0, 1.0);
  EXPECT_EQ(atZero.window().of(-0.0), below(0.0));
  ode::Breakpoints atZeroBackward({-0.0}, 1.0, -1.0);
  EXPECT_EQ(atZeroBackward.window().of(0.0), above(0.0));
}

}  // namespace
}  // namespace rt::ode
