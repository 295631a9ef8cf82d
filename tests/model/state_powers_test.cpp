// The state powers keep the last call's results for a Jacobian at the same point: a call must
// return what the power function gives for its own bases and exponents, never the kept ones of
// another call, however little the inputs differ.
#include "model/state_powers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vemtor {
namespace {

void expectPowers(const double* x, const double* n) {
  double r[kStatePowers];
  statePowersOfLastCall(x, n, r);
  for (std::size_t i = 0; i < kStatePowers; ++i) {
    const double want = std::pow(x[i], n[i]);
    if (std::isnan(want)) EXPECT_TRUE(std::isnan(r[i])) << i;
    else EXPECT_EQ(std::memcmp(&r[i], &want, sizeof want), 0) << "x " << x[i] << " n " << n[i];
  }
}

TEST(StatePowers, EveryCallGetsThePowersOfItsOwnInputs) {
  double x[kStatePowers] = {0.5, 1.5, 2.0, 0.1, 3.0, 0.7, 1.1, 4.0};
  double n[kStatePowers] = {2.03, 3.23, 2.74, 1.90, 1.99, 3.82, 2.61, 2.96};
  double r[kStatePowers];
  statePowers(x, n, r);
  expectPowers(x, n);  // the point of the last call
  x[7] = std::nextafter(x[7], 5.0);
  expectPowers(x, n);  // one base one ulp away
  n[0] = std::nextafter(n[0], 3.0);
  expectPowers(x, n);  // one exponent one ulp away
  n[3] = 3.0;
  x[3] = 0.0;
  expectPowers(x, n);
  x[3] = -0.0;  // equal to 0.0, yet (-0)^3 is -0
  expectPowers(x, n);
  x[5] = std::numeric_limits<double>::quiet_NaN();
  expectPowers(x, n);
  x[5] = 0.7;
  expectPowers(x, n);
}

TEST(StatePowers, ACallFormedInPlaceIsKeptOnlyOnceFormed) {
  double x[kStatePowers] = {0.5, 1.5, 2.0, 0.1, 3.0, 0.7, 1.1, 4.0};
  double n[kStatePowers] = {2.03, 3.23, 2.74, 1.90, 1.99, 3.82, 2.61, 2.96};
  StatePowerCall& call = openStatePowers();
  std::memcpy(call.x, x, sizeof x);
  std::memcpy(call.n, n, sizeof n);
  const double* r = formStatePowers();
  for (std::size_t i = 0; i < kStatePowers; ++i) EXPECT_EQ(r[i], std::pow(x[i], n[i])) << i;
  expectPowers(x, n);
  // A call opened with other bases, not yet formed, holds the old results beside its new
  // bases: a Jacobian must not take them.
  for (double& v : x) v *= 2;
  StatePowerCall& next = openStatePowers();
  std::memcpy(next.x, x, sizeof x);
  std::memcpy(next.n, n, sizeof n);
  expectPowers(x, n);
}

}  // namespace
}  // namespace vemtor
