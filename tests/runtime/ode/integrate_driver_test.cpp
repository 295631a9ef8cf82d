// The integration driver with each of the seven methods: output-function protocol, Refine
// points, time spans in both directions, option checks and the handling of non-finite
// derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/ode/failing_problems.h"
#include "runtime/ode/integrate.h"
#include "runtime/ode/known_solution.h"

namespace rt::ode {
namespace {

using namespace rt::ode::testing;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const std::vector<std::string> kMethods = {"ode45",  "ode23",  "ode113", "ode15s",
                                           "ode23s", "ode23t", "ode23tb"};

// How close to the solution the output points of a run at RelTol 1e-5, AbsTol 1e-8 stay: the
// second-order one-step methods advance with solutions whose global error goes like
// tol^(2/3), and on the backward span, where the solution grows, they reach 1.3e-3.
double pointAccuracy(const std::string& method) {
  return method == "ode23s" || method == "ode23t" || method == "ode23tb" ? 3e-3 : 1e-3;
}

struct ProtocolCase {
  std::string method;
  int refine;
  double t0, tEnd;
};

class OutputProtocol : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(OutputProtocol, InitOnceThenOneCallPerPointAtNoEvaluation) {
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
    EXPECT_EQ(calls[i].t, r.t[i]);
    EXPECT_EQ(calls[i].y, r.y[i]);
    EXPECT_GT(dir * (r.t[i] - r.t[i - 1]), 0);
    EXPECT_LE(std::abs(tb - ta), 0.3 * (1 + 1e-12));
    EXPECT_DOUBLE_EQ(r.t[i], k == c.refine ? tb : ta + (tb - ta) * k / c.refine);
    EXPECT_LT(maxAbsDiff(r.y[i], knownSolution(c.t0, y0, r.t[i])), pointAccuracy(c.method));
  }
  // Output points cost no evaluation of f: the same run without an output function and with
  // Refine 1 evaluates f exactly as often.
  Options plain = o;
  plain.Refine = 1;
  plain.OutputFcn = {};
  plain.onStep = {};
  EXPECT_EQ(r.stats.rhsEvals,
            integrate(c.method, knownRhs, c.t0, c.tEnd, y0, plain).stats.rhsEvals);
}

// Each method with Refine 1 to 4 forward, with Refine 4 and 2 backward, and with a last step
// that MaxStep does not fill.
std::vector<ProtocolCase> protocolCases() {
  std::vector<ProtocolCase> v;
  for (const std::string& m : kMethods)
    for (const ProtocolCase& c :
         {ProtocolCase{m, 1, 0, 2}, ProtocolCase{m, 3, 0, 2}, ProtocolCase{m, 4, 0, 2},
          ProtocolCase{m, 4, 2, -0.5}, ProtocolCase{m, 2, 2, -0.5}, ProtocolCase{m, 1, 0, 0.95}})
      v.push_back(c);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Methods, OutputProtocol, ::testing::ValuesIn(protocolCases()),
                         [](const auto& info) {
                           const ProtocolCase& c = info.param;
                           return c.method + "_refine" + std::to_string(c.refine) +
                                  (c.tEnd < c.t0 ? "_backward" : "") +
                                  (c.tEnd == 0.95 ? "_partialLastStep" : "");
                         });

struct BackwardCase {
  std::string method;
  double relTol, absTol;
  double allowed;  // error at the end
};

class BackwardSpan : public ::testing::TestWithParam<BackwardCase> {};

TEST_P(BackwardSpan, MeetsTheTolerance) {
  const BackwardCase& c = GetParam();
  Options o;
  o.RelTol = c.relTol;
  o.AbsTol = c.absTol;
  const Vec y2 = knownSolution(0.0, kKnownStart, 2.0);
  const Result r = integrate(c.method, knownRhs, 2.0, -0.5, y2, o);
  EXPECT_EQ(r.t.back(), -0.5);
  EXPECT_LT(maxAbsDiff(r.y.back(), knownSolution(2.0, y2, -0.5)), c.allowed);
}

// The second-order methods at looser tolerances: their forward runs over the same length end
// within 2e-4.
INSTANTIATE_TEST_SUITE_P(Methods, BackwardSpan,
                         ::testing::Values(BackwardCase{"ode45", 1e-8, 1e-10, 1e-7},
                                           BackwardCase{"ode23", 1e-8, 1e-10, 1e-7},
                                           BackwardCase{"ode113", 1e-8, 1e-10, 1e-5},
                                           BackwardCase{"ode15s", 1e-8, 1e-10, 1e-5},
                                           BackwardCase{"ode23s", 1e-6, 1e-8, 5e-4},
                                           BackwardCase{"ode23t", 1e-6, 1e-8, 5e-4},
                                           BackwardCase{"ode23tb", 1e-6, 1e-8, 5e-4}),
                         [](const auto& info) { return info.param.method; });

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
  for (const std::string& method : kMethods) {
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
        OptionCase{"RelTolZero",
                   [](Options& o) { o.RelTol = 0; },
                   0,
                   1,
                   kY,
                   {"option RelTol", "positive finite", "not 0"}},
        OptionCase{"RelTolNegative",
                   [](Options& o) { o.RelTol = -1e-3; },
                   0,
                   1,
                   kY,
                   {"option RelTol", "not -0.001"}},
        OptionCase{
            "RelTolNaN", [](Options& o) { o.RelTol = kNaN; }, 0, 1, kY, {"option RelTol", "nan"}},
        OptionCase{"AbsTolInf",
                   [](Options& o) { o.AbsTol = kInf; },
                   0,
                   1,
                   kY,
                   {"option AbsTol", "positive finite", "inf"}},
        OptionCase{"AbsTolZero", [](Options& o) { o.AbsTol = 0; }, 0, 1, kY, {"option AbsTol"}},
        OptionCase{"MaxStepZero",
                   [](Options& o) { o.MaxStep = 0; },
                   0,
                   1,
                   kY,
                   {"option MaxStep", "positive"}},
        OptionCase{"MaxStepNegative",
                   [](Options& o) { o.MaxStep = -1; },
                   0,
                   1,
                   kY,
                   {"option MaxStep", "not -1"}},
        OptionCase{"MaxStepNaN",
                   [](Options& o) { o.MaxStep = kNaN; },
                   0,
                   1,
                   kY,
                   {"option MaxStep", "nan"}},
        OptionCase{"MaxStepBelowTimeGrid",
                   [](Options& o) { o.MaxStep = 1e-20; },
                   1e3,
                   1e3 + 1,
                   kY,
                   {"option MaxStep", "1e-20", "smallest step"}},
        OptionCase{"RefineZero",
                   [](Options& o) { o.Refine = 0; },
                   0,
                   1,
                   kY,
                   {"option Refine", "whole number", "not 0"}},
        OptionCase{"RefineFraction",
                   [](Options& o) { o.Refine = 2.5; },
                   0,
                   1,
                   kY,
                   {"option Refine", "not 2.5"}},
        OptionCase{
            "RefineNaN", [](Options& o) { o.Refine = kNaN; }, 0, 1, kY, {"option Refine", "nan"}},
        OptionCase{"RefineHuge",
                   [](Options& o) { o.Refine = 1e12; },
                   0,
                   1,
                   kY,
                   {"option Refine", "1000000"}},
        OptionCase{"EqualEnds", none, 3, 3, kY, {"time span [3 3]", "distinct"}},
        OptionCase{"NaNEnd", none, 0, kNaN, kY, {"time span [0 nan]", "finite"}},
        OptionCase{"InfiniteStart", none, -kInf, 1, kY, {"time span [-inf 1]", "finite"}},
        OptionCase{"SpanOverflows", none, -1e308, 1e308, kY, {"time span", "too long"}},
        OptionCase{"StateNaN",
                   none,
                   0.5,
                   1,
                   Vec{1, kNaN, 0, 1},
                   {"initial state at t = 0.5", "value 2 is nan"}},
        OptionCase{"StartDerivativeNotFinite",
                   none,
                   0,
                   1,
                   Vec{1, 1e200, 0, 1},
                   {"derivative at the start time 0", "derivative 2 is -inf"}}),
    [](const auto& info) { return info.param.name; });

class EachMethod : public ::testing::TestWithParam<std::string> {};

TEST_P(EachMethod, TooManyPointsIsAnError) {
  const std::string& method = GetParam();
  Options o;
  o.Refine = 10;
  const std::size_t needed = integrate(method, knownRhs, 0, 1, kY, o).t.size();
  o.maxPoints = needed;
  EXPECT_EQ(integrate(method, knownRhs, 0, 1, kY, o).t.size(), needed);

  o.maxPoints = needed - 1;
  int calls = 0;
  o.OutputFcn = [&](double, const Vec&, const std::string&) { return ++calls, 0; };
  const std::string msg = failureOf(method, knownRhs, 0, 1, kY, o);
  EXPECT_EQ(msg.rfind(method + ": at t = 1 ", 0), 0u) << msg;
  EXPECT_NE(msg.find(std::to_string(needed - 1) + " points (steps times Refine)"),
            std::string::npos)
      << msg;
  EXPECT_EQ(calls, static_cast<int>(needed - 1));  // "init" and the points up to the cap

  // Points whose states are not kept count the same: the limit is one on the steps.
  o.keepStates = false;
  EXPECT_EQ(failureOf(method, knownRhs, 0, 1, kY, o), msg);
}

// A span shorter than any other step may be (its ends a unit in the last place apart, as
// times computed in two ways come out) is one step, which lands on its end.
TEST_P(EachMethod, ASpanBelowTheTimeGridIsOneStepToItsEnd) {
  const double t0 = 0.3, tEnd = 0.1 + 0.2;
  ASSERT_EQ(tEnd, std::nextafter(t0, 1.0));
  for (const int refine : {1, 4}) {
    Options o;
    o.Refine = refine;
    const Result r = integrate(GetParam(), knownRhs, t0, tEnd, kY, o);
    EXPECT_EQ(r.t, (std::vector<double>{t0, tEnd})) << "Refine " << refine;
    EXPECT_LT(maxAbsDiff(r.y.back(), kY), 1e-15);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, EachMethod, ::testing::ValuesIn(kMethods),
                         [](const auto& info) { return info.param; });

// A RelTol below what doubles can deliver counts as the smallest one the integrators use: the
// same steps, the same solution.
TEST(Integrate, ARelTolBelowTheSmallestCountsAsIt) {
  for (const std::string method : {"ode45", "ode113"}) {
    Options at, below;
    at.RelTol = kSmallestRelTol;
    below.RelTol = 1e-300;
    at.AbsTol = below.AbsTol = 1e-12;
    const Result a = integrate(method, knownRhs, 0, 1, kY, at);
    const Result b = integrate(method, knownRhs, 0, 1, kY, below);
    EXPECT_EQ(a.t, b.t) << method;
    EXPECT_EQ(a.y, b.y) << method;
    EXPECT_LT(maxAbsDiff(b.y.back(), knownSolution(0, kY, 1)), 1e-11) << method;
  }
}

TEST(Integrate, UnknownMethodIsAnError) {
  EXPECT_EQ(failureOf("ode99", knownRhs, 0, 1, kY, {}), "ode99: no such integration method.");
}

// What each method's failing runs are expected to show.
struct FailureCase {
  std::string method;
  double nanTimeMiss;     // how far below t = 1 a run may end where the derivative turns NaN
  double blowUpTimeMiss;  // how far from t = 1 a run may end on the blow-up there
};

std::vector<FailureCase> failureCases() {
  // The time derivative that "ode23s" forms by a difference looks a little past the step's
  // start; the multistep methods' global error lets the blow-up come a little early.
  return {{"ode45", 1e-12, 0.01},  {"ode23", 1e-12, 0.01}, {"ode113", 1e-12, 0.02},
          {"ode15s", 1e-12, 0.02}, {"ode23s", 1e-6, 0.01}, {"ode23t", 1e-12, 0.01},
          {"ode23tb", 1e-12, 0.01}};
}

class Failure : public ::testing::TestWithParam<FailureCase> {};

// The derivative turns NaN past t = 1: no step may cross, and the run ends with a message
// that says so at the time reached.
TEST_P(Failure, NonFiniteDerivativeIsRejectedAndReported) {
  const std::string& method = GetParam().method;
  Options o;
  o.MaxStep = 0.5;
  double lastOutput = 0;
  o.OutputFcn = [&](double t, const Vec& y, const std::string&) {
    EXPECT_TRUE(std::isfinite(y[0])) << "at t = " << t;
    lastOutput = t;
    return 0;
  };
  const std::string msg = failureOf(method, nanPastOne, 0, 3, {1.0}, o);
  EXPECT_EQ(msg.rfind(method + ": at t = ", 0), 0u) << msg;
  EXPECT_NE(msg.find("the derivative was not finite"), std::string::npos) << msg;
  EXPECT_NEAR(timeIn(msg), 1.0, GetParam().nanTimeMiss) << msg;
  EXPECT_LE(lastOutput, 1.0);
}

// y' = 1e308 from y(0) = 1.7e308 passes the largest double at t = 0.0977: trial solutions
// beyond it are infinite while every derivative is finite and the error estimates (weighted by
// the infinite solution) are 0. The explicit methods, which check their trial solutions
// themselves, accept none of them; the steps shrink toward that time.
class InfiniteTrial : public ::testing::TestWithParam<std::string> {};

TEST_P(InfiniteTrial, InfiniteTrialSolutionIsRejected) {
  const std::string& method = GetParam();
  Options o;
  o.OutputFcn = [&](double t, const Vec& y, const std::string&) {
    EXPECT_TRUE(std::isfinite(y[0])) << "at t = " << t;
    return 0;
  };
  const auto f = [](double, const Vec&, Vec& dydt) { dydt[0] = 1e308; };
  const double overflowTime = (std::numeric_limits<double>::max() - 1.7e308) / 1e308;
  const std::string msg = failureOf(method, f, 0, 1, {1.7e308}, o);
  EXPECT_EQ(msg.rfind(method + ": at t = ", 0), 0u) << msg;
  EXPECT_NE(msg.find("the derivative was not finite"), std::string::npos) << msg;
  EXPECT_NEAR(timeIn(msg), overflowTime, 1e-6) << msg;
}

INSTANTIATE_TEST_SUITE_P(Methods, InfiniteTrial, ::testing::Values("ode45", "ode23", "ode113"),
                         [](const auto& info) { return std::string(info.param); });

// NaN only where a too long trial step strays from the solution: those trials are rejected
// and the run succeeds with steps short enough to stay near it. ("ode23s" is left out: its
// trial steps on this problem stay that near, and none is rejected.)
class RetriedShorter : public ::testing::TestWithParam<std::string> {};

TEST_P(RetriedShorter, TrialStepsWithNonFiniteDerivativesAreRetriedShorter) {
  auto f = [](double t, const Vec& y, Vec& dydt) {
    dydt[0] = std::abs(y[0] - std::exp(-t)) > 0.05 ? kNaN : -y[0];
  };
  Options o;
  o.RelTol = 0.5;
  o.AbsTol = 0.5;
  o.MaxStep = 8;
  const Result r = integrate(GetParam(), f, 0, 8, {1.0}, o);
  EXPECT_GT(r.stats.failedSteps, 0);
  for (std::size_t i = 0; i < r.t.size(); ++i)
    EXPECT_LE(std::abs(r.y[i][0] - std::exp(-r.t[i])), 0.05) << "t = " << r.t[i];
}

INSTANTIATE_TEST_SUITE_P(Methods, RetriedShorter,
                         ::testing::Values("ode45", "ode23", "ode113", "ode15s", "ode23t",
                                           "ode23tb"),
                         [](const auto& info) { return std::string(info.param); });

// y' = y^2 from y(0) = 1 blows up at t = 1: the steps shrink to the floor of the time grid
// (where the numerical solution, with its global error, blows up).

TEST_P(Failure, StepBelowTheTimeGridIsAnError) {
  const std::string& method = GetParam().method;
  const std::string msg = failureOf(method, blowsUpAtOne, 0, 2, {1.0}, {});
  EXPECT_EQ(msg.rfind(method + ": at t = ", 0), 0u) << msg;
  EXPECT_NEAR(timeIn(msg), 1.0, GetParam().blowUpTimeMiss) << msg;
  EXPECT_NE(msg.find("smallest step"), std::string::npos) << msg;
  EXPECT_NE(msg.find("tolerances cannot be met"), std::string::npos) << msg;
}

INSTANTIATE_TEST_SUITE_P(Methods, Failure, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return info.param.method; });

}  // namespace
}  // namespace rt::ode
