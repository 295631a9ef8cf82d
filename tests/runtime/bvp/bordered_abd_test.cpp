#include "runtime/bvp/bordered_abd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "runtime/linalg/lu.h"

namespace rt::bvp {
namespace {

using Blocks = std::vector<std::vector<double>>;

struct System {
  std::size_t n, N;
  std::vector<DenseMatrix> A, B;
  DenseMatrix Ca, Cb;
  Blocks r;
  std::vector<double> g;
};

// Blocks with entries uniform in [-1, 1]; with density below 1, each entry is nonzero with that
// probability and the interval blocks have -1 (A) and +1 (B) added on their diagonals, like the
// collocation blocks of a sparse Jacobian.
System randomSystem(std::size_t n, std::size_t N, unsigned seed, double density = 1.0) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_real_distribution<double> p(0.0, 1.0);
  auto block = [&](double diagonal) {
    DenseMatrix m(n, n);
    for (double& e : m.a) e = p(gen) < density ? u(gen) : 0.0;
    if (density < 1.0)
      for (std::size_t k = 0; k < n; ++k) m(k, k) += diagonal;
    return m;
  };
  System s{n, N, {}, {}, block(1.0), block(-1.0), {}, {}};
  for (std::size_t i = 0; i < N; ++i) {
    s.A.push_back(block(-1.0));
    s.B.push_back(block(1.0));
    s.r.emplace_back(n);
    for (double& e : s.r.back()) e = u(gen);
  }
  s.g.resize(n);
  for (double& e : s.g) e = u(gen);
  return s;
}

// The same system assembled densely, as a reference for small sizes only.
std::vector<double> denseSolve(const System& s) {
  const std::size_t n = s.n, N = s.N, m = (N + 1) * n;
  DenseMatrix M(m, m);
  std::vector<double> rhs(m);
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t a = 0; a < n; ++a) {
      for (std::size_t b = 0; b < n; ++b) {
        M(i * n + a, i * n + b) = s.A[i](a, b);
        M(i * n + a, (i + 1) * n + b) = s.B[i](a, b);
      }
      rhs[i * n + a] = s.r[i][a];
    }
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      M(N * n + a, b) = s.Ca(a, b);
      M(N * n + a, N * n + b) = s.Cb(a, b);
    }
    rhs[N * n + a] = s.g[a];
  }
  LU lu;
  EXPECT_TRUE(lu.factor(M));
  lu.solve(rhs);
  return rhs;
}

bool factor(BorderedAbd& abd, const System& s) {
  abd.reset(s.n, s.N);
  for (std::size_t i = 0; i < s.N; ++i)
    if (!abd.addInterval(s.A[i], s.B[i])) return false;
  return abd.finish(s.Ca, s.Cb);
}

TEST(BorderedAbd, MatchesDenseEliminationOnRandomSystems) {
  struct Case {
    std::size_t n, N;
    double density = 1.0;
  };
  for (const Case c : {Case{1, 1}, Case{1, 7}, Case{3, 1}, Case{3, 2}, Case{4, 9}, Case{6, 20},
                       Case{6, 20, 0.2}, Case{8, 12, 0.4}}) {
    SCOPED_TRACE("n=" + std::to_string(c.n) + " N=" + std::to_string(c.N) +
                 " density=" + std::to_string(c.density));
    const System s = randomSystem(c.n, c.N, unsigned(17 * c.n + c.N), c.density);
    BorderedAbd abd;
    ASSERT_TRUE(factor(abd, s));
    Blocks z;
    ASSERT_TRUE(abd.solve(s.r, s.g, z));
    const std::vector<double> ref = denseSolve(s);
    ASSERT_EQ(z.size(), c.N + 1);
    for (std::size_t i = 0; i <= c.N; ++i)
      for (std::size_t a = 0; a < c.n; ++a)
        EXPECT_NEAR(z[i][a], ref[i * c.n + a], 1e-9 * (1 + std::abs(ref[i * c.n + a])));
  }
}

TEST(BorderedAbd, ReusesTheFactorisationForNewRightHandSides) {
  System s = randomSystem(3, 6, 5);
  BorderedAbd abd;
  ASSERT_TRUE(factor(abd, s));
  for (int k = 0; k < 3; ++k) {
    for (auto& ri : s.r)
      for (double& e : ri) e = std::sin(e * (k + 2));
    Blocks z;
    ASSERT_TRUE(abd.solve(s.r, s.g, z));
    const std::vector<double> ref = denseSolve(s);
    for (std::size_t i = 0; i <= s.N; ++i)
      for (std::size_t a = 0; a < s.n; ++a) EXPECT_NEAR(z[i][a], ref[i * s.n + a], 1e-9);
  }
}

// z_{i+1} - z_i = r_i with periodic coupling z_0 - z_N = g: any constant solves the homogeneous
// system, so the matrix is singular.
TEST(BorderedAbd, ReportsASingularSystem) {
  const std::size_t n = 2, N = 5;
  DenseMatrix I(n, n), mI(n, n);
  for (std::size_t k = 0; k < n; ++k) {
    I(k, k) = 1;
    mI(k, k) = -1;
  }
  BorderedAbd abd;
  abd.reset(n, N);
  for (std::size_t i = 0; i < N; ++i) ASSERT_TRUE(abd.addInterval(mI, I));
  EXPECT_FALSE(abd.finish(I, mI));
}

// A block column of zeros makes the pivot search along the structure fail.
TEST(BorderedAbd, ReportsAZeroBlockColumn) {
  System s = randomSystem(2, 4, 9);
  for (double& e : s.B[1].a) e = 0;  // z_2 appears only in block row 2 ...
  for (double& e : s.A[2].a) e = 0;  // ... and not even there
  BorderedAbd abd;
  EXPECT_FALSE(factor(abd, s));
}

}  // namespace
}  // namespace rt::bvp
