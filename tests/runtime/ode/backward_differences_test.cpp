// Backward differences of a polynomial: rescaling them to another spacing gives exactly the
// differences of the same polynomial on the new grid, and the Newton form reproduces its values.
#include "runtime/ode/backward_differences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rt::ode {
namespace {

// p(t) = 1 - 2t + 0.5t^2 + 0.25t^3 (component 0) and 3 + t^3 (component 1), degree 3.
Vec poly(double t) { return {1 - 2 * t + 0.5 * t * t + 0.25 * t * t * t, 3 + t * t * t}; }

// nabla^j p at t_n on spacing h, j = 1..k.
DifferenceTable differencesOf(double tn, double h, int k) {
  std::vector<Vec> values;  // values[l] = p(tn - l h)
  for (int l = 0; l <= k; ++l) values.push_back(poly(tn - l * h));
  DifferenceTable dif;
  dif.assign(k + 1, 2);
  for (int j = 1; j <= k; ++j) {
    for (int l = 0; l + j <= k; ++l)
      for (int i = 0; i < 2; ++i) values[l][i] -= values[l + 1][i];
    std::copy(values[0].begin(), values[0].end(), dif[j]);
  }
  return dif;
}

TEST(BackwardDifferences, RescalingIsExactForAPolynomialOfTheirDegree) {
  const double tn = 0.7, h = 0.2;
  for (double r : {0.3, 1.0, 2.5, 5.0}) {
    DifferenceTable dif = differencesOf(tn, h, 3);
    rescaleDifferences(dif, 3, r);
    const DifferenceTable expected = differencesOf(tn, r * h, 3);
    for (int j = 1; j <= 3; ++j)
      for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(dif[j][i], expected[j][i], 1e-13) << "r " << r << ", nabla^" << j;
  }
}

TEST(BackwardDifferences, NewtonFormInterpolatesBetweenAndBeyondTheGridPoints) {
  const double tn = 0.7, h = 0.2;
  const DifferenceTable dif = differencesOf(tn, h, 3);
  Vec out;
  for (double s : {0.0, -1.0, -3.0, -0.4, 0.5}) {
    evalDifferences(poly(tn), dif, 3, s, out);
    const Vec expected = poly(tn + s * h);
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(out[i], expected[i], 1e-13) << "s " << s;
  }
}

}  // namespace
}  // namespace rt::ode
