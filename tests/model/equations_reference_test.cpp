// The model against the independently computed solution of the example job: integrating the
// first two days (light 1 on [0, 12), 0 on [12, 24), and again) with a fine classical
// Runge-Kutta step, phase by phase so that no step straddles a switch, must reproduce the
// reference states, which pins every term and index of the equations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/equations.h"
#include "model_fixture.h"
#include "support/number_rows.h"

namespace vemtor {
namespace {

TEST(EquationsReference, FirstTwoDaysMatchReferenceSolution) {
  RunContext light = testing::contextWithLight({1.0});
  RunContext dark = testing::contextWithLight({0.0});
  std::vector<double> y = testing::exampleStates();
  const auto rows = testing_support::exampleReference("entrained");
  ASSERT_GT(rows.size(), 96u);

  const double h = 1.0 / 256;  // fourth order, and every switch falls on a step boundary
  std::vector<double> k1, k2, k3, k4, tmp(kNumStates);
  double t = 0;
  double worst = 0;
  std::size_t compared = 0;
  for (const auto& row : rows) {
    const double target = row[0];
    if (target > 48) break;
    while (t < target - 1e-12) {
      // The light of the current 12-hour phase, held over the whole step.
      RunContext& ctx = static_cast<long>(t / 12 + 1e-9) % 2 == 0 ? light : dark;
      auto stage = [&](const std::vector<double>& k, double f) {
        for (std::size_t i = 0; i < kNumStates; ++i) tmp[i] = y[i] + f * h * k[i];
      };
      equations(ctx, t, y, k1);
      stage(k1, 0.5);
      equations(ctx, t + h / 2, tmp, k2);
      stage(k2, 0.5);
      equations(ctx, t + h / 2, tmp, k3);
      stage(k3, 1.0);
      equations(ctx, t + h, tmp, k4);
      for (std::size_t i = 0; i < kNumStates; ++i)
        y[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
      t += h;
    }
    ++compared;
    for (std::size_t i = 0; i < kNumStates; ++i) {
      const double err = std::abs(y[i] - row[i + 1]) / (1e-9 * std::abs(row[i + 1]) + 1e-11);
      worst = std::max(worst, err);
      EXPECT_LE(err, 1.0) << "y(" << i + 1 << ") at t = " << target << ": " << y[i] << " vs "
                          << row[i + 1];
    }
  }
  EXPECT_EQ(compared, 97u);
  std::printf("worst error %.3g x (1e-9 |y| + 1e-11)\n", worst);
}

}  // namespace
}  // namespace vemtor
