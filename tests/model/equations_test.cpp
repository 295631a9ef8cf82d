/*
 * Checks the model's derivatives and recorded output codes against each other and against the
 * equations written out a second time. The tests build a context with a given light value, call
 * equations for the derivatives at a state, and call recordPoint for the output values and
 * environment at a point. States, parameters and codes are numbered from 1 but stored from 0,
 * hence the many minus ones. Comparisons are exact where a test repeats the model's arithmetic,
 * and otherwise allow a rounding error scaled to the size of the terms.
 */
#include "model/equations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/derivatives.h"
#include "model/environment.h"
#include "model/model_point.h"
#include "model/perturbation.h"
#include "model/rate_shapes.h"
#include "model/recorded_point.h"
#include "model_fixture.h"

namespace vemtor {
namespace {

using testing::contextWithLight;
using testing::exampleStates;

// With the codes listed in order, code c lands at index c - 1 of OUTPUT, which the tests below
// rely on when they read c[code - 1].
std::vector<int> allCodes() {
  std::vector<int> codes;
  for (int c = 1; c <= 75; ++c) codes.push_back(c);
  return codes;
}

// The derivatives at state y and every code of 1..75 there, as a result row records them.
std::vector<double> evaluate(RunContext& ctx, const std::vector<double>& y,
                             std::vector<double>& dydt) {
  ctx.OPREQUIRED = allCodes();
  equations(ctx, 0.5, y, dydt);
  // Time and state must match the call above, so that codes and derivatives describe one point.
  // The caller gets a copy of OUTPUT, which a later evaluation cannot change.
  recordPoint(ctx, 0.5, y);
  return ctx.OUTPUT;
}

// |a - b| within `ulps` units in the last place of `scale` (a sum of magnitudes).
::testing::AssertionResult withinUlps(double a, double b, double scale, double ulps) {
  // The unit is the gap from scale to the next larger double, about 2.2e-16 at 1, so 4 ulp there
  // allow 8.9e-16. Measuring against the terms rather than the result keeps the bound usable when
  // large terms nearly cancel.
  const double unit = std::nextafter(scale, INFINITY) - scale;
  if (std::abs(a - b) <= ulps * unit) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << a << " and " << b << " differ by " << std::abs(a - b) / unit << " ulp of " << scale;
}

struct LightCase {
  double light;
  double dark;
};
// Darkness is 1 - light but not below 0, while light itself is not clamped: light 1.5 gives
// darkness 0, and light -0.5 gives 1.5.
const std::vector<LightCase> kLights = {{0, 1}, {1, 0}, {0.3, 0.7}, {1.5, 0}, {-0.5, 1.5}};

// At the zero state every term with a state as a factor vanishes, activation gives 0 and
// repression gives 1. So dydt(1) shrinks to light * P(2), and the extra states 17 to 21 keep only
// their constant sources.
TEST(Equations, AllZeroStateLeavesOnlyTheSources) {
  for (const LightCase& lc : kLights) {
    SCOPED_TRACE(lc.light);
    RunContext ctx = contextWithLight({lc.light});
    const std::vector<double>& P = ctx.PARAM_VALS;
    auto p = [&](int k) { return P[k - 1]; };
    std::vector<double> d;
    const std::vector<double> c = evaluate(ctx, std::vector<double>(21, 0.0), d);
    ASSERT_EQ(d.size(), 21u);

    std::vector<double> expected(21, 0.0);
    expected[0] = lc.light * p(2);
    expected[12] = lc.dark * p(61);
    expected[16] = p(78);
    expected[17] = p(80);
    expected[18] = p(82);
    expected[19] = p(84);
    expected[20] = p(87);
    for (int k = 1; k <= 21; ++k) {
      // dydt(10) multiplies and divides by a threshold power, which may round, so it is checked
      // below with a tolerance. Codes 38 and 39 are its two parts and are treated the same way.
      if (k == 10) continue;
      EXPECT_EQ(d[k - 1], expected[k - 1]) << "dydt(" << k << ")";
    }
    EXPECT_NEAR(d[9], lc.light * p(46) + p(47), 4e-16 * (std::abs(lc.light * p(46)) + p(47)));

    // Output codes: the sources and the light-driven productions; every other rate term is 0.
    std::vector<double> codes(76, 0.0);
    // This vector is indexed by the code itself, unlike c, so it needs 76 entries for codes up to
    // 75.
    codes[17] = lc.light * p(2);
    codes[45] = lc.dark * p(61);
    codes[56] = p(78);
    codes[60] = p(80);
    codes[64] = p(82);
    codes[68] = p(84);
    // P(86) shows up as a code although no derivative above contains it.
    codes[71] = p(86);
    codes[73] = p(87);
    for (int code = 17; code <= 75; ++code) {
      if (code == 38 || code == 39) continue;
      EXPECT_EQ(c[code - 1], codes[code]) << "code " << code;
    }
    EXPECT_NEAR(c[37], lc.light * p(46), 4e-16 * std::abs(lc.light * p(46)));
    EXPECT_NEAR(c[38], p(47), 4e-16 * p(47));
  }
}

// The signed sums of output codes that make up each derivative (positive, then negative).
struct CodeSum {
  std::vector<int> plus, minus;
};
// Row k describes dydt(k + 1), so the first one reads code 17 + code 18 - code 19. A code found in
// two rows with opposite signs is a transfer: code 22 leaves dydt(2) and enters dydt(3).
const std::vector<CodeSum> kCodeSums = {
    {{17, 18}, {19}},
    {{58, 20}, {22, 21}},
    {{22}, {23}},
    {{24}, {25}},
    {{62, 26}, {29, 27, 28}},
    {{29}, {30, 31}},
    {{32}, {33}},
    {{66, 34}, {36, 35}},
    {{36}, {37}},
    {{38, 39}, {40}},
    {{70, 41}, {43, 42}},
    {{43}, {44}},
    {{45}, {47, 46}},
    {{48, 49}, {50}},
    {{75, 51}, {53, 52}},
    {{53}, {54}},
    {{56}, {57}},
    {{60}, {61}},
    {{64}, {65}},
    {{68}, {69}},
    {{73}, {74}},
};

TEST(Equations, EveryDerivativeIsTheSignedSumOfItsOutputCodes) {
  std::mt19937 rng(20261222);
  std::uniform_real_distribution<double> state(0.0, 4.0);
  for (const LightCase& lc : kLights) {
    RunContext ctx = contextWithLight({lc.light});
    for (int trial = 0; trial < 50; ++trial) {
      std::vector<double> y(21);
      for (double& v : y) v = state(rng);
      std::vector<double> d;
      const std::vector<double> c = evaluate(ctx, y, d);
      for (std::size_t k = 0; k < 21; ++k) {
        // The tolerance grows with the magnitudes of the terms, because the model may add them in
        // another order and the sum itself can be close to zero.
        double sum = 0, scale = std::abs(d[k]);
        for (int code : kCodeSums[k].plus) sum += c[code - 1], scale += std::abs(c[code - 1]);
        for (int code : kCodeSums[k].minus) sum -= c[code - 1], scale += std::abs(c[code - 1]);
        EXPECT_NEAR(d[k], sum, 8 * std::numeric_limits<double>::epsilon() * scale)
            << "dydt(" << k + 1 << ") at light " << lc.light << ", trial " << trial;
      }
    }
  }
}

// Every derivative against the same equations in long double with powl for the state powers:
// within 4 ulp of the sum of the magnitudes of its terms (its output codes), on random states.
TEST(Equations, WithinFourUlpOfALongDoubleEvaluation) {
  std::mt19937 rng(1412);
  std::uniform_real_distribution<double> state(0.0, 4.0);
  for (const LightCase& lc : kLights) {
    RunContext ctx = contextWithLight({lc.light});
    for (int trial = 0; trial < 400; ++trial) {
      std::vector<double> y(21);
      // Every fourth trial keeps the states below 0.004, a range that a draw from 0 to 4 hits only
      // about once in a thousand values.
      for (double& v : y) v = trial % 4 == 0 ? state(rng) * 1e-3 : state(rng);
      std::vector<double> d;
      const std::vector<double> c = evaluate(ctx, y, d);

      PointLookup look;
      // The time has to be the one evaluate uses, since the point looked up carries the light and
      // parameters in force then.
      lookUpPoint(ctx, 0.5, y.size(), look);
      long double yl[21], xn[kStatePowers], dl[21];
      for (std::size_t k = 0; k < 21; ++k) yl[k] = y[k];
      // Both arguments are long double, which selects the wider overload of std::pow. A site names
      // its state and its parameter by number, hence the two minus ones.
      for (std::size_t i = 0; i < kStatePowers; ++i)
        xn[i] = std::pow(yl[kStatePowerSites[i].base - 1],
                         static_cast<long double>(look.point.p[kStatePowerSites[i].exponent - 1]));
      derivatives(look.point, yl, xn, dl);

      for (std::size_t k = 0; k < 21; ++k) {
        double scale = 0;
        for (int code : kCodeSums[k].plus) scale += std::abs(c[code - 1]);
        for (int code : kCodeSums[k].minus) scale += std::abs(c[code - 1]);
        EXPECT_TRUE(withinUlps(d[k], static_cast<double>(dl[k]), scale, 4))
            << "dydt(" << k + 1 << ") at light " << lc.light << ", trial " << trial;
      }
    }
  }
}

// Second stage, third stage and extra state of every chain follow one pattern; written here
// from the chain indices, they must agree bit for bit with the model's own equations.
TEST(Equations, ChainStagesFollowTheSharedPattern) {
  // The first four fields are state numbers, the others parameter numbers. A 0 in V2 or V3 marks a
  // removal rate that is computed from darkness instead of read from one parameter.
  struct Chain {
    int first, second, third, extra, k1, k2, k3, V1, K1, V2, K2, V3, K3, S, T;
  };
  const std::vector<Chain> chains = {
      {1, 2, 3, 17, 10, 11, 12, 8, 9, 13, 14, 15, 16, 78, 79},
      {4, 5, 6, 18, 24, 25, 26, 22, 23, 0, 29, 0, 32, 80, 81},  // V2, V3 depend on darkness
      {7, 8, 9, 19, 38, 39, 40, 36, 37, 41, 42, 43, 44, 82, 83},
      {10, 11, 12, 20, 54, 55, 56, 52, 53, 57, 58, 59, 60, 84, 85},
      {14, 15, 16, 21, 71, 72, 73, 69, 70, 74, 75, 76, 77, 87, 88},
  };
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> state(0.0, 3.0);
  for (double light : {0.0, 1.0, 0.4}) {
    RunContext ctx = contextWithLight({light});
    const double dark = std::max(0.0, 1 - light);
    auto P = [&](int k) { return ctx.PARAM_VALS[k - 1]; };
    std::vector<double> y(21);
    for (double& v : y) v = state(rng);
    auto Y = [&](int k) { return y[k - 1]; };
    std::vector<double> d;
    equations(ctx, 1.0, y, d);
    for (const Chain& c : chains) {
      // At light 0.4 darkness is 0.6, so the chain starting at y(4) uses 0.6 * P(27) + P(28) for
      // its second stage and P(30) and P(31) in the same way for its third.
      const double V2 = c.V2 ? P(c.V2) : dark * P(27) + P(28);
      const double V3 = c.V3 ? P(c.V3) : dark * P(30) + P(31);
      SCOPED_TRACE("chain with first stage y(" + std::to_string(c.first) + ")");
      // The comparison is exact, so the order of the terms matters: adding them differently may
      // change the last bit. The inflow from the extra state has no matching loss in that state's
      // own equation below.
      EXPECT_EQ(d[c.second - 1], P(c.T) * Y(c.extra) + P(c.k1) * Y(c.first) -
                                     P(c.k2) * Y(c.second) + P(c.k3) * Y(c.third) -
                                     Deg(Y(c.second), V2, P(c.K2)));
      EXPECT_EQ(d[c.third - 1],
                P(c.k2) * Y(c.second) - P(c.k3) * Y(c.third) - Deg(Y(c.third), V3, P(c.K3)));
      // V1 and K1 are also the removal parameters of the chain's first stage, as the production
      // test below shows for all five chains.
      EXPECT_EQ(d[c.extra - 1], P(c.S) - Deg(Y(c.extra), P(c.V1), P(c.K1)));
    }
  }
}

// The production terms of the chains' first stages, with every power formed afresh by
// std::pow, while perturbation windows switch the Hill thresholds and exponents between calls:
// the model's kept threshold powers must never go stale. Its state powers come from the vector
// power function, within one unit in the last place of std::pow's.
TEST(Equations, ProductionTermsWithChangingHillParameters) {
  RunContext ctx = contextWithLight({0.8});
  // These are the thresholds and exponents handed to Act and Rep or used in Kn below. Each is
  // scaled by 1.25 from time 10 up to, but not including, 20.
  for (int k : {3, 4, 6, 7, 18, 19, 20, 21, 34, 35, 48, 49, 50, 51, 66, 68})
    ctx.PARAM_PET.push_back({k, 10, 20, 1.25, 'f'});
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> state(0.0, 3.0);
  std::vector<double> y(21), d, p;
  auto Y = [&](int k) { return y[k - 1]; };
  // The times cross the window in both directions: 5, 25 and 3 lie outside, the others inside. The
  // repeated 12 brings a new state with unchanged parameters.
  for (double t : {5.0, 15.0, 25.0, 12.0, 12.0, 3.0, 19.0}) {
    for (double& v : y) v = state(rng);
    equations(ctx, t, y, d);
    // p holds the parameters in force at t; reading PARAM_VALS instead would miss the factor 1.25
    // inside the window.
    param_t(ctx, t, p);
    auto P = [&](int k) { return p[k - 1]; };
    const double light = 0.8;
    // The derivative, production - removal, within 4 ulp of the sum of their magnitudes.
    auto expectProductionMinusRemoval = [](double d, double production, double removal) {
      EXPECT_TRUE(withinUlps(d, production - removal, production + removal, 4));
    };
    const double prod1 =
        Rep(Y(16), P(3), P(4)) * (light * (P(1) * Y(13) + P(2)) + Act(Y(9), P(5), P(6), P(7)));
    expectProductionMinusRemoval(d[0], prod1, Deg(Y(1), P(8), P(9)));
    const double prod4 = Act(Y(12), P(17), P(18), P(19)) * Rep(Y(3), P(20), P(21));
    expectProductionMinusRemoval(d[3], prod4, Deg(Y(4), P(22), P(23)));
    const double prod7 = Act(Y(6), P(33), P(34), P(35));
    expectProductionMinusRemoval(d[6], prod7, Deg(Y(7), P(36), P(37)));
    // Kn / (Kn + Y(6)^P(50)) is a repression written out: it is 1 at Y(6) = 0 and one half where
    // Y(6) equals P(48). Both parameters are perturbed, so Kn has to be formed again for each
    // time.
    const double Kn = std::pow(P(48), P(50));
    const double prod10 =
        (light * P(45) * Y(13) + ((light * P(46) + P(47)) * Kn) / (Kn + std::pow(Y(6), P(50)))) *
        Rep(Y(3), P(49), P(51));
    expectProductionMinusRemoval(d[9], prod10, Deg(Y(10), P(52), P(53)));
    // dydt(13) contains no state power, so it can be compared exactly. Deg takes P(63) before
    // P(62) here, and Act below takes P(67) before P(66), against the numbering in the other
    // calls.
    EXPECT_EQ(d[12], (1 - light) * P(61) - Deg(Y(13), P(63), P(62)) - P(64) * light * Y(13));
    const double prod14 = light * P(65) * Y(13) + Act(Y(3), P(67), P(66), P(68));
    expectProductionMinusRemoval(d[13], prod14, Deg(Y(14), P(69), P(70)));
  }
}

TEST(Equations, OnlyTheFirstLightColumnDrivesTheModel) {
  RunContext one = contextWithLight({0.7});
  RunContext three = contextWithLight({0.7, 0.1, 9.0});
  const std::vector<double> y = exampleStates();
  std::vector<double> d1, d3;
  equations(one, 3, y, d1);
  equations(three, 3, y, d3);
  EXPECT_EQ(d1, d3);
  // Recording keeps the whole light row, including the columns that do not affect the derivatives.
  recordPoint(three, 3, y);
  EXPECT_EQ(three.LD_VAL, (std::vector<double>{0.7, 0.1, 9.0}));
}

TEST(Equations, TemperatureAndParameter86AreOnlyRecorded) {
  const std::vector<double> y = exampleStates();
  RunContext plain = contextWithLight({1.0});
  RunContext other = contextWithLight({1.0});
  other.TEMP_DEF.appendRow({0, 21.5});
  other.TEMP_DEF.appendRow({2, 30.0});
  other.HAS_TEMP = 1;
  // This is P(86). A value of 1e6 would stand out in the derivatives if any of them used it, yet
  // it appears only through code 71. The temperature row at 2 is the one in force at time 3, hence
  // 30.
  other.PARAM_VALS[85] = 1e6;
  other.OPREQUIRED = {71};
  std::vector<double> d1, d2;
  equations(plain, 3, y, d1);
  equations(other, 3, y, d2);
  EXPECT_EQ(d1, d2);
  recordPoint(plain, 3, y);
  recordPoint(other, 3, y);
  EXPECT_EQ(other.TEMP_VAL, 30.0);
  EXPECT_FALSE(plain.TEMP_VAL.has_value());
  EXPECT_EQ(other.OUTPUT, std::vector<double>{1e6});
}

TEST(Equations, ParametersInForceAreThePerturbedOnes) {
  RunContext ctx = contextWithLight({1.0});
  ctx.PARAM_PET = {{2, 10, 20, 3, 'f'}};
  std::vector<double> d;
  equations(ctx, 15, std::vector<double>(21, 0.0), d);
  EXPECT_EQ(d[0], 3 * ctx.PARAM_VALS[1]);  // dydt(1) = light * P(2) at the zero state
  // The end of the window is excluded: P(2) is tripled at 15 and back to its own value at 20.
  equations(ctx, 20, std::vector<double>(21, 0.0), d);
  EXPECT_EQ(d[0], ctx.PARAM_VALS[1]);
}

TEST(Equations, ExtraStateEntriesAreIgnored) {
  RunContext ctx = contextWithLight({1.0});
  std::vector<double> y = exampleStates(), d, dLong;
  equations(ctx, 1, y, d);
  y.push_back(123.0);
  equations(ctx, 1, y, dLong);
  // Comparing the vectors also compares their lengths, so a 22nd state entry must not add a
  // derivative.
  EXPECT_EQ(dLong, d);
}

TEST(Equations, MissingInputsAreClearErrors) {
  struct Case {
    const char* name;
    double hasLd;
    std::size_t params, states;
    const char* mentions;
  };
  // Each case spoils one input; 87 and 20 are one short of the 88 parameters and 21 states the
  // model needs.
  const std::vector<Case> cases = {
      {"no light schedule", 0, 88, 21, "LD.txt"},
      {"light file without numbers", -1, 88, 21, "without numbers"},
      {"short parameter column", 1, 87, 21, "87 entries"},
      {"short state", 1, 88, 20, "20 entries"},
  };
  for (const Case& c : cases) {
    RunContext ctx = contextWithLight({1.0});
    ctx.HAS_LD = c.hasLd;
    ctx.PARAM_VALS.resize(c.params);
    std::vector<double> d;
    try {
      equations(ctx, 1, std::vector<double>(c.states, 0.5), d);
      // ADD_FAILURE does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << c.name << ": expected an error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

TEST(OutputRefresh, ListedCodesInTheirOrder) {
  RunContext ctx = contextWithLight({1.0});
  const std::vector<double> y = exampleStates();
  ctx.OPREQUIRED = {1, 55, 71, 0, 76, -3, 19, 19};
  // Codes outside 1 to 75 leave their places alone, so 0, 76 and -3 keep 4.5, 5.5 and 6.5, while
  // the places holding 9 are overwritten. A repeated code such as 19 is filled in at both places.
  ctx.OUTPUT = {9, 9, 9, 4.5, 5.5, 6.5, 9, 9};
  recordPoint(ctx, 2, y);
  const std::vector<double>& P = ctx.PARAM_VALS;
  const double c19 = Deg(y[0], P[7], P[8]);
  EXPECT_EQ(ctx.OUTPUT, (std::vector<double>{y[0], y[16], P[85], 4.5, 5.5, 6.5, c19, c19}));
}

TEST(OutputRefresh, SizesOutputWhenTheDriverDidNot) {
  RunContext ctx = contextWithLight({1.0});
  // OUTPUT takes the length of the list, down to empty. Code 80 has no value, so its newly made
  // place holds 0.
  ctx.OPREQUIRED = {3, 80};
  recordPoint(ctx, 2, exampleStates());
  EXPECT_EQ(ctx.OUTPUT, (std::vector<double>{exampleStates()[2], 0.0}));
  ctx.OPREQUIRED.clear();
  recordPoint(ctx, 2, exampleStates());
  EXPECT_TRUE(ctx.OUTPUT.empty());
}

TEST(OutputRefresh, LightAndDarknessTermsVanishInTheOtherPhase) {
  const std::vector<double> y = exampleStates();
  std::vector<double> d;
  RunContext day = contextWithLight({1.0});
  const std::vector<double> inLight = evaluate(day, y, d);
  // Codes 27 and 30 are the darkness-driven removals in dydt(5) and dydt(6), and 45 is the
  // darkness-driven source of dydt(13). At light 1 darkness is exactly 0, so equality holds.
  for (int code : {27, 30, 45}) EXPECT_EQ(inLight[code - 1], 0.0) << "code " << code;
  RunContext night = contextWithLight({0.0});
  const std::vector<double> inDark = evaluate(night, y, d);
  for (int code : {17, 38, 46, 48}) EXPECT_EQ(inDark[code - 1], 0.0) << "code " << code;
  // Positive values here show that the zeros in light come from the phase and not from terms that
  // vanish at this state anyway.
  for (int code : {27, 30, 45}) EXPECT_GT(inDark[code - 1], 0.0) << "code " << code;
}

}  // namespace
}  // namespace vemtor
