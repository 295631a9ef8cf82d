// The names of the output codes against the values the output refresh computes for them.
#include "model/output_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/output_quantities.h"

namespace {

TEST(OutputCodes, NameEveryCodeOnceInOrder) {
  const auto names = vemtor::outputCodeNames();
  ASSERT_EQ(names.size(), 75u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i].code, static_cast<int>(i) + 1);
    EXPECT_NE(std::string(names[i].quantity), "");
  }
}

// Every code named "state y(k)" records y(k), and they are exactly the state codes in order;
// code 71, named after P(86), records it.
TEST(OutputCodes, StateNamesRecordTheirStates) {
  vemtor::RunContext ctx;
  double p[vemtor::kNumParams];
  double Kn[vemtor::kThresholdPowers];
  for (double& v : p) v = 0.5;
  for (double& v : Kn) v = 0.5;
  p[85] = 86.0;
  vemtor::ModelPoint point;
  point.p = p;
  point.Kn = Kn;
  point.light = 1.0;
  point.Dark = 0.0;
  std::vector<double> y(21);
  for (std::size_t k = 0; k < y.size(); ++k) y[k] = 100.0 + static_cast<double>(k + 1);
  for (int code = 1; code <= 75; ++code) ctx.OPREQUIRED.push_back(code);
  vemtor::refreshOutput(ctx, y, point);

  std::vector<int> stateCodes;
  for (const vemtor::OutputCodeName& c : vemtor::outputCodeNames()) {
    const std::string name = c.quantity;
    if (name.rfind("state y(", 0) != 0) continue;
    const int k = std::stoi(name.substr(8));
    EXPECT_EQ(ctx.OUTPUT[c.code - 1], y[k - 1]) << c.code;
    stateCodes.push_back(c.code);
    EXPECT_EQ(static_cast<int>(stateCodes.size()), k) << "states out of order at " << c.code;
  }
  EXPECT_EQ(stateCodes, std::vector<int>(vemtor::kStateCodes.begin(), vemtor::kStateCodes.end()));
  EXPECT_EQ(ctx.OUTPUT[70], 86.0);
  EXPECT_NE(std::string(vemtor::outputCodeNames()[70].quantity).find("P(86)"), std::string::npos);
}

}  // namespace
