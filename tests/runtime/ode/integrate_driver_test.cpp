// The integration driver with the explicit methods: output-function protocol, Refine points,
// time spans in both directions, option checks and the handling of non-finite derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/ode/integrate.h"
#include "runtime/ode/known_solution.h"

namespace rt::ode {
namespace {

using testing::kKnownStart;
using testing::knownRhs;
using testing::knownSolution;
using testing::maxAbsDiff;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The message of the error that integrate throws, or "" when it succeeds.
std::string failureOf(const std::string& method, const Rhs& f, double t0, double tEnd,
                      const Vec& y0, const Options& o) {
  try {
    integrate(method, f, t0, tEnd, y0, o);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

struct ProtocolCase {
  std::string method;
  int refine;
  double t0, tEnd;
};

class OutputProtocol : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(OutputProtocol, InitOnceThenOneCallPerPointSeenByTheLatestEvaluation) {
  const ProtocolCase& c = GetParam();
  const Vec y0 = knownSolution(0.0, kKnownStart, c.t0);
  double lastT = kNaN;
  Vec lastY;
  auto f = [&](double t, const Vec& y, Vec& dydt) {
    lastT = t;
    lastY = y;
    knownRhs(t, y, dydt);
  };
  struct Call {
    double t;
    Vec y;
    std::string flag;
    bool evaluatedThere;
  };
  std::vector<Call> calls;
  std::vector<std::pair<double, double>> steps;
  Options o;
  o.RelTol = 1e-5;
  o.AbsTol = 1e-8;
  o.MaxStep = 0.3;
  o.Refine = c.refine;
  o.OutputFcn = [&](double t, const Vec& y, const std::string& flag) {
    calls.push_back({t, y, flag, lastT == t && lastY == y});
    return 0;
  };
  o.onStep = [&](const Stepper& s) { steps.emplace_back(s.tPrev(), s.t()); };
  const Result r = integrate(c.method, f, c.t0, c.tEnd, y0, o);

  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].flag, "init");
  EXPECT_TRUE(calls[0].evaluatedThere) << "init comes after the evaluation at the start";
  EXPECT_EQ(calls[0].t, c.t0);
  ASSERT_EQ(calls.size(), r.t.size());
  ASSERT_EQ(r.t.size(), steps.size() * c.refine + 1);
  EXPECT_EQ(r.t.front(), c.t0);
  EXPECT_EQ(r.t.back(), c.tEnd);
  const double dir = c.tEnd > c.t0 ? 1 : -1;
  for (std::size_t i = 1; i < calls.size(); ++i) {
    SCOPED_TRACE("output point " + std::to_string(i));
    const auto& [ta, tb] = steps[(i - 1) / c.refine];
    const int k = static_cast<int>((i - 1) % c.refine) + 1;
    EXPECT_EQ(calls[i].flag, "");
    EXPECT_TRUE(calls[i].evaluatedThere);
    EXPECT_EQ(calls[i].t, r.t[i]);
    EXPECT_EQ(calls[i].y, r.y[i]);
    EXPECT_GT(dir * (r.t[i] - r.t[i - 1]), 0);
    EXPECT_LE(std::abs(tb - ta), 0.3 * (1 + 1e-12));
    EXPECT_DOUBLE_EQ(r.t[i], k == c.refine ? tb : ta + (tb - ta) * k / c.refine);
    EXPECT_LT(maxAbsDiff(r.y[i], knownSolution(c.t0, y0, r.t[i])), 1e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Methods, OutputProtocol,
    ::testing::Values(ProtocolCase{"ode45", 1, 0, 2}, ProtocolCase{"ode45", 4, 0, 2},
                      ProtocolCase{"ode23", 1, 0, 2}, ProtocolCase{"ode23", 3, 0, 2},
                      ProtocolCase{"ode45", 4, 2, -0.5}, ProtocolCase{"ode23", 2, 2, -0.5},
                      ProtocolCase{"ode45", 1, 0, 0.95}),
    [](const auto& info) {
      const ProtocolCase& c = info.param;
      return c.method + "_refine" + std::to_string(c.refine) + (c.tEnd < c.t0 ? "_backward" : "") +
             (c.tEnd == 0.95 ? "_partialLastStep" : "");
    });

TEST(Integrate, BackwardSpanMeetsTheTolerance) {
  for (const std::string method : {"ode45", "ode23"}) {
    Options o;
    o.RelTol = 1e-8;
    o.AbsTol = 1e-10;
    const Vec y2 = knownSolution(0.0, kKnownStart, 2.0);
    const Result r = integrate(method, knownRhs, 2.0, -0.5, y2, o);
    EXPECT_EQ(r.t.back(), -0.5) << method;
    EXPECT_LT(maxAbsDiff(r.y.back(), knownSolution(2.0, y2, -0.5)), 1e-7) << method;
  }
}

struct OptionCase {
  std::string name;
  std::function<void(Options&)> set;
  double t0, tEnd;
  Vec y0;
  std::vector<std::string> says;  // parts of the message
};

class OptionFailure : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionFailure, IsAnErrorNamingMethodAndReason) {
  const OptionCase& c = GetParam();
  Options o;
  c.set(o);
  for (const std::string method : {"ode45", "ode23"}) {
    int outputCalls = 0;
    o.OutputFcn = [&](double, const Vec&, const std::string&) { return ++outputCalls, 0; };
    const std::string msg = failureOf(method, knownRhs, c.t0, c.tEnd, c.y0, o);
    EXPECT_EQ(msg.rfind(method + ": ", 0), 0u) << msg;
    for (const std::string& part : c.says) EXPECT_NE(msg.find(part), std::string::npos) << msg;
    EXPECT_EQ(outputCalls, 0) << "no output before the checks pass";
  }
}

const Vec kY = kKnownStart;
auto none = [](Options&) {};

INSTANTIATE_TEST_SUITE_P(
    Options, OptionFailure,
    ::testing::Values(
        OptionCase{"RelTolZero", [](Options& o) { o.RelTol = 0; }, 0, 1, kY,
                   {"option RelTol", "positive finite", "not 0"}},
        OptionCase{"RelTolNegative", [](Options& o) { o.RelTol = -1e-3; }, 0, 1, kY,
                   {"option RelTol", "not -0.001"}},
        OptionCase{"RelTolNaN", [](Options& o) { o.RelTol = kNaN; }, 0, 1, kY,
                   {"option RelTol", "nan"}},
        OptionCase{"AbsTolInf", [](Options& o) { o.AbsTol = kInf; }, 0, 1, kY,
                   {"option AbsTol", "positive finite", "inf"}},
        OptionCase{"AbsTolZero", [](Options& o) { o.AbsTol = 0; }, 0, 1, kY, {"option AbsTol"}},
        OptionCase{"MaxStepZero", [](Options& o) { o.MaxStep = 0; }, 0, 1, kY,
                   {"option MaxStep", "positive"}},
        OptionCase{"MaxStepNegative", [](Options& o) { o.MaxStep = -1; }, 0, 1, kY,
                   {"option MaxStep", "not -1"}},
        OptionCase{"MaxStepNaN", [](Options& o) { o.MaxStep = kNaN; }, 0, 1, kY,
                   {"option MaxStep", "nan"}},
        OptionCase{"MaxStepBelowTimeGrid", [](Options& o) { o.MaxStep = 1e-20; }, 1e3, 1e3 + 1,
                   kY, {"option MaxStep", "1e-20", "smallest step"}},
        OptionCase{"RefineZero", [](Options& o) { o.Refine = 0; }, 0, 1, kY,
                   {"option Refine", "whole number", "not 0"}},
        OptionCase{"RefineFraction", [](Options& o) { o.Refine = 2.5; }, 0, 1, kY,
                   {"option Refine", "not 2.5"}},
        OptionCase{"RefineNaN", [](Options& o) { o.Refine = kNaN; }, 0, 1, kY,
                   {"option Refine", "nan"}},
        OptionCase{"RefineHuge", [](Options& o) { o.Refine = 1e12; }, 0, 1, kY,
                   {"option Refine", "1000000"}},
        OptionCase{"EqualEnds", none, 3, 3, kY, {"time span [3 3]", "distinct"}},
        OptionCase{"NaNEnd", none, 0, kNaN, kY, {"time span [0 nan]", "finite"}},
        OptionCase{"InfiniteStart", none, -kInf, 1, kY, {"time span [-inf 1]", "finite"}},
        OptionCase{"SpanOverflows", none, -1e308, 1e308, kY, {"time span", "too long"}},
        OptionCase{"SpanBelowTimeGrid", none, 1e20, 1e20 + 65536, kY,
                   {"time span [1e+20 100000000000000065536]", "shorter than the smallest step"}},
        OptionCase{"StateNaN", none, 0.5, 1, Vec{1, kNaN, 0, 1},
                   {"initial state at t = 0.5", "value 2 is nan"}},
        OptionCase{"StartDerivativeNotFinite", none, 0, 1, Vec{1, 1e200, 0, 1},
                   {"derivative at the start time 0", "derivative 2 is -inf"}}),
    [](const auto& info) { return info.param.name; });

TEST(Integrate, TooManyOutputPointsIsAnError) {
  Options o;
  o.Refine = 10;
  const std::size_t needed = integrate("ode45", knownRhs, 0, 1, kY, o).t.size();
  o.maxOutputPoints = needed;
  EXPECT_EQ(integrate("ode45", knownRhs, 0, 1, kY, o).t.size(), needed);

  o.maxOutputPoints = needed - 1;
  int calls = 0;
  o.OutputFcn = [&](double, const Vec&, const std::string&) { return ++calls, 0; };
  const std::string msg = failureOf("ode45", knownRhs, 0, 1, kY, o);
  EXPECT_EQ(msg.rfind("ode45: at t = 1 ", 0), 0u) << msg;
  EXPECT_NE(msg.find(std::to_string(needed - 1) + " output points"), std::string::npos) << msg;
  EXPECT_EQ(calls, static_cast<int>(needed - 1));  // "init" and the points up to the cap
}

TEST(Integrate, UnknownMethodIsAnError) {
  EXPECT_EQ(failureOf("ode99", knownRhs, 0, 1, kY, {}), "ode99: no such integration method.");
}

// The derivative turns NaN past t = 1: no step may cross, and the run ends with a message
// that says so at the time reached.
TEST(Integrate, NonFiniteDerivativeIsRejectedAndReported) {
  auto f = [](double t, const Vec& y, Vec& dydt) {
    dydt[0] = t > 1 ? kNaN : -y[0];
  };
  for (const std::string method : {"ode45", "ode23"}) {
    Options o;
    o.MaxStep = 0.5;
    double lastOutput = 0;
    o.OutputFcn = [&](double t, const Vec& y, const std::string&) {
      EXPECT_TRUE(std::isfinite(y[0])) << method << " at t = " << t;
      lastOutput = t;
      return 0;
    };
    const std::string msg = failureOf(method, f, 0, 3, {1.0}, o);
    EXPECT_EQ(msg.rfind(method + ": at t = ", 0), 0u) << msg;
    EXPECT_NE(msg.find("the derivative was not finite"), std::string::npos) << msg;
    const double reached = std::stod(msg.substr(msg.find("t = ") + 4));
    EXPECT_NEAR(reached, 1.0, 1e-12) << msg;
    EXPECT_LE(lastOutput, 1.0);
  }
}

// NaN only where a too long trial step strays from the solution: those trials are rejected
// and the run succeeds with steps short enough to stay near it.
TEST(Integrate, TrialStepsWithNonFiniteDerivativesAreRetriedShorter) {
  auto f = [](double t, const Vec& y, Vec& dydt) {
    dydt[0] = std::abs(y[0] - std::exp(-t)) > 0.05 ? kNaN : -y[0];
  };
  for (const std::string method : {"ode45", "ode23"}) {
    Options o;
    o.RelTol = 0.5;
    o.AbsTol = 0.5;
    o.MaxStep = 8;
    const Result r = integrate(method, f, 0, 8, {1.0}, o);
    EXPECT_GT(r.stats.failedSteps, 0) << method;
    for (std::size_t i = 0; i < r.t.size(); ++i)
      EXPECT_LE(std::abs(r.y[i][0] - std::exp(-r.t[i])), 0.05) << method << " t = " << r.t[i];
  }
}

// y' = y^2 from y(0) = 1 blows up at t = 1: the steps shrink to the floor of the time grid
// (where the numerical solution, with its global error, blows up).
TEST(Integrate, StepBelowTheTimeGridIsAnError) {
  auto f = [](double, const Vec& y, Vec& dydt) { dydt[0] = y[0] * y[0]; };
  for (const std::string method : {"ode45", "ode23"}) {
    const std::string msg = failureOf(method, f, 0, 2, {1.0}, {});
    EXPECT_EQ(msg.rfind(method + ": at t = ", 0), 0u) << msg;
    EXPECT_NEAR(std::stod(msg.substr(msg.find("t = ") + 4)), 1.0, 0.01) << msg;
    EXPECT_NE(msg.find("smallest step"), std::string::npos) << msg;
    EXPECT_NE(msg.find("tolerances cannot be met"), std::string::npos) << msg;
  }
}

}  // namespace
}  // namespace rt::ode
