#include "runtime/bvp/bvp_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "bvp_test_problems.h"
#include "runtime/bvp/collocation.h"
#include "runtime/bvp/last_warning.h"

namespace rt::bvp {
namespace {

using testing::KnownProblem;
using testing::maxRelativeError;

// The residual of the returned continuous solution measured independently of the solver: on
// every interval h times the root mean square of max_j |S'_j - f_j(x, S)| / w_j by a 1000-point
// composite Simpson rule, w_j as the solver defines it (largest |S_j| at the five Lobatto points
// of the interval, at least AbsTol / RelTol).
double trueMaxResidual(const KnownProblem& p, const Mesh& m, double relTol, double absTol) {
  const std::size_t N = m.x.size() - 1;
  std::vector<Vec> f(N + 1, Vec(p.n));
  for (std::size_t i = 0; i <= N; ++i) p.f(m.x[i], m.y[i], f[i]);
  double worst = 0;
  Vec S, dS, fs(p.n);
  for (std::size_t i = 0; i < N; ++i) {
    const double x0 = m.x[i], x1 = m.x[i + 1], h = x1 - x0;
    Vec w(p.n, absTol / relTol);
    const double o = std::sqrt(21.0) / 14.0;
    for (double s : {0.0, 0.5 - o, 0.5, 0.5 + o, 1.0}) {
      hermite(x0, x1, m.y[i], f[i], m.y[i + 1], f[i + 1], x0 + s * h, S);
      for (std::size_t j = 0; j < p.n; ++j) w[j] = std::max(w[j], std::abs(S[j]));
    }
    const int K = 1000;
    double integral = 0;
    for (int k = 0; k <= K; ++k) {
      const double s = double(k) / K;
      hermite(x0, x1, m.y[i], f[i], m.y[i + 1], f[i + 1], x0 + s * h, S, &dS);
      p.f(x0 + s * h, S, fs);
      double e = 0;
      for (std::size_t j = 0; j < p.n; ++j) e = std::max(e, std::abs(dS[j] - fs[j]) / w[j]);
      const double c = (k == 0 || k == K) ? 1 : (k % 2 ? 4 : 2);
      integral += c * e * e;
    }
    worst = std::max(worst, h * std::sqrt(integral / (3.0 * K)));
  }
  return worst;
}

class SolverTest : public ::testing::Test {
 protected:
  void SetUp() override { setLastWarning("", ""); }
};

TEST_F(SolverTest, MeetsTheResidualToleranceAndReportsABoundOnTheTrueResidual) {
  for (const KnownProblem& p :
       {testing::quadraticDecay(), testing::forcedPeriodic(), testing::longDichotomy()}) {
    for (double relTol : {1e-3, 1e-5, 1e-7}) {
      SCOPED_TRACE(p.name + " RelTol " + std::to_string(relTol));
      setLastWarning("", "");
      Options o;
      o.RelTol = relTol;
      o.AbsTol = relTol * 1e-3;
      Stats st;
      const Mesh m = solve(p.f, p.bc, testing::uniformGuess(p, 6), o, &st);
      EXPECT_EQ(lastWarning().identifier, "");
      EXPECT_EQ(st.meshPoints, m.x.size());
      EXPECT_LE(st.maxResidual, relTol);
      const double truth = trueMaxResidual(p, m, o.RelTol, o.AbsTol);
      EXPECT_LE(truth, st.maxResidual * (1 + 1e-9));  // equal for a linear problem
      EXPECT_GE(truth, 0.5 * st.maxResidual);         // and the estimate is not grossly pessimistic
      EXPECT_LT(maxRelativeError(p, m), 10 * relTol);
      EXPECT_DOUBLE_EQ(m.x.front(), p.a);
      EXPECT_DOUBLE_EQ(m.x.back(), p.b);
    }
  }
}

TEST_F(SolverTest, CountsEveryEvaluationAndUsesTheGivenBoundaryJacobian) {
  KnownProblem p = testing::forcedPeriodic();
  long calls = 0, bcjacCalls = 0;
  const Rhs counted = [&](double t, const Vec& y, Vec& d) {
    ++calls;
    p.f(t, y, d);
  };
  Options o;
  o.BCJacobian = [&](const Vec&, const Vec&, DenseMatrix& dya, DenseMatrix& dyb) {
    ++bcjacCalls;
    for (std::size_t k = 0; k < 2; ++k) {
      dya(k, k) = 1;
      dyb(k, k) = -1;
    }
  };
  Stats st;
  const Mesh m = solve(counted, p.bc, testing::uniformGuess(p, 10), o, &st);
  EXPECT_EQ(st.rhsEvals, calls);
  EXPECT_GT(st.jacobianEvals, 0);
  EXPECT_EQ(bcjacCalls, st.jacobianUpdates);
  EXPECT_GE(st.newtonIterations, st.jacobianUpdates);
  EXPECT_LT(maxRelativeError(p, m), 1e-2);
}

// With a Jacobian function the solver forms no finite differences: it evaluates f only for
// the collocation equations and residuals, calls the function once per point Jacobian, and
// finds the same solution.
TEST_F(SolverTest, UsesTheGivenJacobianInPlaceOfDifferences) {
  const KnownProblem p = testing::forcedPeriodic();
  Stats differenced;
  const Mesh byDifferences =
      solve(p.f, p.bc, testing::uniformGuess(p, 10), Options{}, &differenced);
  long jacobianCalls = 0;
  Options o;
  o.Jacobian = [&](double, const Vec& y, DenseMatrix& J) {
    ++jacobianCalls;
    for (std::size_t j = 0; j < 2; ++j) J(j, j) = -3.0 * y[j] * y[j] - 1.0;
  };
  Stats st;
  const Mesh m = solve(p.f, p.bc, testing::uniformGuess(p, 10), o, &st);
  EXPECT_EQ(lastWarning().identifier, "");
  EXPECT_EQ(jacobianCalls, st.jacobianEvals);
  EXPECT_GT(jacobianCalls, 0);
  EXPECT_EQ(st.rhsEvals, differenced.rhsEvals - 2 * differenced.jacobianEvals);
  ASSERT_EQ(m.x, byDifferences.x);
  for (std::size_t i = 0; i < m.x.size(); ++i)
    for (std::size_t j = 0; j < 2; ++j) EXPECT_NEAR(m.y[i][j], byDifferences.y[i][j], 1e-9);
}

// A guess mesh too coarse on [0, 0.5] and needlessly fine on [0.5, 1].
TEST_F(SolverTest, RefinesWhereTheResidualIsLargeAndCoarsensWhereItIsSmall) {
  const KnownProblem p = testing::quadraticDecay();
  Options o;
  o.RelTol = 1e-6;
  o.AbsTol = 1e-9;
  Mesh guess;
  auto add = [&](double x) {
    guess.x.push_back(x);
    guess.y.push_back(p.guess(x));
  };
  for (int i = 0; i < 5; ++i) add(0.1 * i);
  for (int i = 0; i <= 400; ++i) add(0.5 + 0.5 * i / 400.0);
  auto pointsIn = [](const Mesh& m, double lo, double hi) {
    return std::count_if(m.x.begin(), m.x.end(), [&](double x) { return x >= lo && x < hi; });
  };
  Stats st;
  const Mesh m = solve(p.f, p.bc, guess, o, &st);
  EXPECT_EQ(lastWarning().identifier, "");
  EXPECT_LE(st.maxResidual, o.RelTol);
  EXPECT_GT(pointsIn(m, 0.0, 0.5), 5);
  EXPECT_LT(pointsIn(m, 0.5, 1.0), 300);
}

// A periodic solution under a switched forcing, y' = -y + u(x), u = 0 before x = 0.5 and 1 from
// there, y(0) = y(1). Across the switch y' jumps and a C1 collocation solution converges only
// like h there: split into a few equal parts per pass, the interval beside the switch needs
// pass after pass. Told the breakpoint, the mesh is refined towards it in one pass, keeps it as
// a mesh point, and the answer meets the tolerance.
TEST_F(SolverTest, RefinesTowardsABreakpointInOnePass) {
  const Rhs f = [](double x, const Vec& y, Vec& d) { d[0] = -y[0] + (x >= 0.5 ? 1.0 : 0.0); };
  const BoundaryConditions bc = [](const Vec& ya, const Vec& yb, Vec& r) { r[0] = ya[0] - yb[0]; };
  const double y0 = (1 - std::exp(-0.5)) / (1 - std::exp(-1.0));
  auto exact = [y0](double x) {
    return x < 0.5 ? y0 * std::exp(-x) : 1 + (y0 * std::exp(-0.5) - 1) * std::exp(0.5 - x);
  };
  Mesh guess;
  for (int i = 0; i <= 20; ++i) {
    guess.x.push_back(i / 20.0);
    guess.y.push_back({0.5});
  }
  Options o;
  o.RelTol = 1e-6;
  o.AbsTol = 1e-9;
  Stats blind, told;
  solve(f, bc, guess, o, &blind);
  o.Breakpoints = {0.5};
  const Mesh m = solve(f, bc, guess, o, &told);
  EXPECT_EQ(lastWarning().identifier, "");
  EXPECT_LE(told.maxResidual, o.RelTol);
  EXPECT_TRUE(std::binary_search(m.x.begin(), m.x.end(), 0.5));
  EXPECT_LE(told.jacobianUpdates, 3);
  EXPECT_LT(told.jacobianUpdates, blind.jacobianUpdates);
  double worst = 0;
  for (std::size_t i = 0; i < m.x.size(); ++i)
    worst = std::max(worst, std::abs(m.y[i][0] - exact(m.x[i])) / (1e-9 + 1e-6 * exact(m.x[i])));
  EXPECT_LE(worst, 10.0);
  std::printf("passes: blind %d, told %d; mesh %zu points; error %.3g x tolerance\n",
              blind.jacobianUpdates, told.jacobianUpdates, m.x.size(), worst);
}

TEST_F(SolverTest, StopsAtNMaxWithAWarningAndTheBestSolution) {
  const KnownProblem p = testing::quadraticDecay();
  Options o;
  o.RelTol = 1e-9;
  o.AbsTol = 1e-12;
  o.NMax = 20;
  Stats st;
  const Mesh m = solve(p.f, p.bc, testing::uniformGuess(p, 5), o, &st);
  EXPECT_EQ(lastWarning().identifier, kWarningTooManyPoints);
  EXPECT_NE(lastWarning().message.find("20"), std::string::npos) << lastWarning().message;
  EXPECT_LE(m.x.size(), 20u);
  EXPECT_GT(st.maxResidual, o.RelTol);
  EXPECT_LT(maxRelativeError(p, m), 1e-2);  // a converged, merely not accurate enough, solution
}

TEST_F(SolverTest, AGuessLargerThanNMaxIsReturnedWithAWarning) {
  const KnownProblem p = testing::quadraticDecay();
  Options o;
  o.NMax = 10;
  const Mesh guess = testing::uniformGuess(p, 11);
  long calls = 0;
  const Mesh m =
      solve([&](double x, const Vec& y, Vec& d) { ++calls, p.f(x, y, d); }, p.bc, guess, o);
  EXPECT_EQ(lastWarning().identifier, kWarningTooManyPoints);
  EXPECT_EQ(m.x, guess.x);
  EXPECT_EQ(m.y, guess.y);
  EXPECT_EQ(calls, 0);
}

// y' = 0 with exp(y(a)) = 0 has no solution, and its Jacobian is never singular: Newton's
// method keeps stepping without converging.
TEST_F(SolverTest, WarnsWhenNewtonDoesNotConverge) {
  const Rhs f = [](double, const Vec&, Vec& d) { d[0] = 0; };
  const BoundaryConditions bc = [](const Vec& ya, const Vec&, Vec& r) { r[0] = std::exp(ya[0]); };
  Mesh guess{{0, 0.5, 1}, {{0.7}, {0.7}, {0.7}}};
  const Mesh m = solve(f, bc, guess, Options{});
  EXPECT_EQ(lastWarning().identifier, kWarningNewton);
  EXPECT_EQ(m.y, guess.y);  // the guess back, not a diverged iterate
}

TEST_F(SolverTest, InvalidInputsAndSingularProblemsThrow) {
  const KnownProblem p = testing::quadraticDecay();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string what;
    Rhs f;
    BoundaryConditions bc;
    Mesh guess;
    std::string inMessage;
  };
  Mesh repeated = testing::uniformGuess(p, 5);
  repeated.x[2] = repeated.x[1];
  Mesh decreasing = testing::uniformGuess(p, 5);
  std::swap(decreasing.x[3], decreasing.x[4]);
  Mesh ragged = testing::uniformGuess(p, 5);
  ragged.y[3].push_back(0.0);
  Mesh onePoint{{0.0}, {{4.0, -3.0}}};
  const Rhs wrongSize = [](double, const Vec& y, Vec& d) { d.assign(y.size() + 1, 0.0); };
  const Rhs notFinite = [&](double x, const Vec& y, Vec& d) {
    p.f(x, y, d);
    d[1] = x > 0.5 ? nan : d[1];
  };
  const BoundaryConditions bcWrongSize = [](const Vec&, const Vec&, Vec& r) { r.assign(1, 0.0); };
  const Rhs constant = [](double, const Vec&, Vec& d) { d.assign(d.size(), 0.0); };
  const BoundaryConditions periodic = [](const Vec& ya, const Vec& yb, Vec& r) {
    for (std::size_t j = 0; j < r.size(); ++j) r[j] = ya[j] - yb[j];
  };
  const Case cases[] = {
      {"repeated mesh point", p.f, p.bc, repeated, "increase strictly"},
      {"decreasing mesh", p.f, p.bc, decreasing, "increase strictly"},
      {"rows of unequal length", p.f, p.bc, ragged, "components"},
      {"one mesh point", p.f, p.bc, onePoint, "at least 2"},
      {"derivative of another size", wrongSize, p.bc, testing::uniformGuess(p, 5), "returns 3"},
      {"derivative not finite", notFinite, p.bc, testing::uniformGuess(p, 5), "not finite"},
      {"boundary residual of another size", p.f, bcWrongSize, testing::uniformGuess(p, 5),
       "boundary conditions return 1"},
      {"singular Jacobian", constant, periodic, testing::uniformGuess(p, 5), "singular"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      solve(c.f, c.bc, c.guess, Options{});
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
    }
    EXPECT_EQ(lastWarning().identifier, "");
  }
}

}  // namespace
}  // namespace rt::bvp
