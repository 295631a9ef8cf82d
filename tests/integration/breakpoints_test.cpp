// The job's breakpoints: light switches of the schedule's first light column and the edges of
// the parameter windows that act, and each segment's share of them.
#include "integration/breakpoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vemtor {
namespace {

using Times = std::vector<double>;

struct Case {
  std::string name;
  std::vector<std::vector<double>> ld;  // rows: time, light values
  std::vector<ParamPerturbation> windows;
  Times expected;
};

RunContext contextOf(const Case& c) {
  RunContext ctx;
  for (const auto& row : c.ld) ctx.LD_DEF.appendRow(row);
  ctx.HAS_LD = c.ld.empty() ? 0 : static_cast<double>(c.ld.front().size()) - 1;
  ctx.PARAM_PET = c.windows;
  return ctx;
}

ParamPerturbation window(double on, double off) { return {12, on, off, 0.5, 'f'}; }

class JobBreakpoints : public ::testing::TestWithParam<Case> {};

TEST_P(JobBreakpoints, AreTheSwitchesAndTheWindowEdgesThatAct) {
  EXPECT_EQ(jobBreakpoints(contextOf(GetParam())), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobBreakpoints,
    ::testing::Values(
        Case{"LightSwitches", {{0, 1}, {12, 0}, {24, 1}}, {}, {12, 24}},
        // A row that repeats the value is none; the first row's time never is one.
        Case{"RepeatedValueIsNone", {{6, 1}, {12, 1}, {24, 0}}, {}, {24}},
        // Two rows of equal time: one breakpoint (the lookup decides the value after it).
        Case{"EqualTimesGiveOne", {{0, 1}, {12, 0}, {12, 1}, {24, 0}}, {}, {12, 24}},
        // Only the first light column drives the model.
        Case{"OtherColumnsAddNone", {{0, 1, 5}, {12, 1, 7}, {24, 0, 7}}, {}, {24}},
        Case{"NoSchedule", {}, {}, {}},
        Case{"WindowOpensAndCloses", {}, {window(30, 36)}, {30, 36}},
        Case{"EqualEdgesNeverAct", {}, {window(30, 30)}, {}},
        Case{"OnAfterOffOnlyOpens", {}, {window(40, 10)}, {40}},
        Case{"MergedInOrderWithoutRepeats",
             {{0, 1}, {12, 0}, {24, 1}},
             {window(30, 36), window(12, 20)},
             {12, 20, 24, 30, 36}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The one at the start is not the segment's; the one at its end is, so that the last step
// sees the schedule before it.
TEST(SegmentBreakpoints, AreThoseAfterTheStartUpToTheEndInTheOrderOfIntegration) {
  const Times all = {12, 24, 36, 48};
  EXPECT_EQ(segmentBreakpoints(all, 12, 48), (Times{24, 36, 48}));
  EXPECT_EQ(segmentBreakpoints(all, 0, 30), (Times{12, 24}));
  EXPECT_EQ(segmentBreakpoints(all, 40, 12), (Times{36, 24, 12}));
  EXPECT_EQ(segmentBreakpoints(all, 36, 10), (Times{24, 12}));
  EXPECT_EQ(segmentBreakpoints(all, 24, 24), Times{});
  EXPECT_EQ(segmentBreakpoints(all, std::nan(""), 24), Times{});
}

}  // namespace
}  // namespace vemtor
