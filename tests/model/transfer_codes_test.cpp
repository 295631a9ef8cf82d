// The transfer codes come in pairs of nearly equal formulas, a rate constant times a state,
// both entering the same derivative with the same sign: a swap of the two within a pair keeps
// every derivative. Each must report its own term.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "model/recorded_point.h"
#include "model_fixture.h"

namespace vemtor {
namespace {

struct TransferCode {
  int code, parameter, state;
};

// code = P(parameter) * y(state); the pairs enter dydt(2), dydt(5), dydt(8), dydt(11), dydt(15).
const TransferCode kPairs[][2] = {
    {{20, 10, 1}, {58, 79, 17}},  {{26, 24, 4}, {62, 81, 18}},  {{34, 38, 7}, {66, 83, 19}},
    {{41, 54, 10}, {70, 85, 20}}, {{51, 71, 14}, {75, 88, 21}},
};

TEST(TransferCodes, EachCodeOfAPairReportsItsOwnTerm) {
  RunContext ctx = testing::contextWithLight({0.6});
  std::mt19937 rng(75);
  std::uniform_real_distribution<double> value(0.5, 3.0);
  for (double& p : ctx.PARAM_VALS) p *= value(rng);  // no two rate constants alike
  std::vector<double> y(21);
  for (double& v : y) v = value(rng);  // no two states alike
  for (const auto& pair : kPairs)
    for (const TransferCode& c : pair) ctx.OPREQUIRED.push_back(c.code);
  recordPoint(ctx, 2.0, y);
  std::size_t column = 0;
  for (const auto& pair : kPairs) {
    for (const TransferCode& c : pair) {
      SCOPED_TRACE("code " + std::to_string(c.code));
      const double own = ctx.PARAM_VALS[c.parameter - 1] * y[c.state - 1];
      const TransferCode& other = &c == &pair[0] ? pair[1] : pair[0];
      const double swapped = ctx.PARAM_VALS[other.parameter - 1] * y[other.state - 1];
      ASSERT_NE(own, swapped);  // the case tells the two apart
      EXPECT_EQ(ctx.OUTPUT[column++], own);
    }
  }
}

}  // namespace
}  // namespace vemtor
