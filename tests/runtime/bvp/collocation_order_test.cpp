// The discretisation on fixed meshes: the collocation solution converges with order 4 at the
// mesh points.
#include <gtest/gtest.h>

#include <cmath>

#include "bvp_test_problems.h"
#include "runtime/bvp/collocation.h"
#include "runtime/bvp/newton.h"

namespace rt::bvp {
namespace {

using testing::KnownProblem;

// Solves p on a uniform mesh of the given number of intervals, starting from p.guess. newtonSolve
// updates m.y in place, so the mesh measured at the end holds the solution and not the guess.
double meshError(const KnownProblem& p, std::size_t intervals) {
  Mesh m = testing::uniformGuess(p, intervals + 1);
  rt::Problem rhs(p.f, p.n);
  const BoundaryJacobian none;
  Collocation col(rhs, p.bc, none, p.n, 1e-6);
  NewtonSettings ns;
  ns.relTol = 1e-12;  // solve the discrete equations to rounding level
  ns.absTol = 1e-14;
  CollocationValues v;
  BorderedAbd sys;
  const NewtonReport rep = newtonSolve(col, m.x, m.y, v, ns, sys);
  EXPECT_TRUE(rep.converged);
  return testing::maxRelativeError(p, m);
}

TEST(CollocationOrder, FourthOrderAtTheMeshPoints) {
  for (const KnownProblem& p : {testing::quadraticDecay(), testing::forcedPeriodic()}) {
    SCOPED_TRACE(p.name);
    double prev = meshError(p, 8);
    for (std::size_t N : {16, 32, 64}) {
      const double err = meshError(p, N);
      // Each N doubles the one before, starting from 8, so the log2 of the error ratio is the
      // observed order: an error falling 16-fold gives 4, and the bounds admit factors of about 14
      // to 20.
      const double order = std::log2(prev / err);
      RecordProperty(p.name + " order N=" + std::to_string(N), std::to_string(order));
      EXPECT_GT(order, 3.8) << "N = " << N << " error " << err;
      EXPECT_LT(order, 4.3) << "N = " << N << " error " << err;
      prev = err;
    }
  }
}

}  // namespace
}  // namespace rt::bvp
