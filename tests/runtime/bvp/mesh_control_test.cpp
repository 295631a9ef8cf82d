// The next mesh around a breakpoint (a time where f jumps): the breakpoint stays a mesh point,
// and an interval beside it is refined towards it with a bounded number of points, however
// large its residual.
#include "runtime/bvp/mesh_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rt::bvp {
namespace {

Mesh constantMesh(const Vec& x) {
  Mesh m;
  m.x = x;
  m.y.assign(x.size(), Vec{1.0});
  return m;
}

TEST(NextMesh, KeepsAMeshPointOnABreakpointWhereItWouldMerge) {
  const Mesh m = constantMesh({0.0, 0.5, 1.0});
  const std::vector<Vec> f(3, Vec{0.0});
  const std::vector<double> tiny = {1e-12, 1e-12};
  EXPECT_EQ(nextMesh(m, f, tiny, 1e-3).x, (Vec{0.0, 1.0}));
  EXPECT_EQ(nextMesh(m, f, tiny, 1e-3, {0.5}).x, (Vec{0.0, 0.5, 1.0}));
}

TEST(NextMesh, RefinesTowardsABreakpointWithBoundedPoints) {
  const Mesh m = constantMesh({0.0, 1.0});
  const std::vector<Vec> f(2, Vec{0.0});
  for (double rho : {0.1, 1e6, std::numeric_limits<double>::infinity()}) {
    const Mesh next = nextMesh(m, f, {rho}, 1e-3, {0.5});
    EXPECT_TRUE(std::is_sorted(next.x.begin(), next.x.end())) << rho;
    EXPECT_EQ(std::adjacent_find(next.x.begin(), next.x.end()), next.x.end()) << rho;
    EXPECT_TRUE(std::binary_search(next.x.begin(), next.x.end(), 0.5)) << rho;
    EXPECT_LE(next.x.size(), 2u + 1u + 2u * 30u) << rho;
    // The widths beside the breakpoint shrink towards it, down to about h (0.5 tol / rho).
    const auto at = std::lower_bound(next.x.begin(), next.x.end(), 0.5);
    const double nearest = std::min(*at - *(at - 1), *(at + 1) - *at);
    EXPECT_LE(nearest, std::max(0.5 * 1e-3 / rho, std::ldexp(1.0, -30)) * 1.0001) << rho;
  }
}

}  // namespace
}  // namespace rt::bvp
