#include "integration/limit_cycle.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>

#include "model/model_fixture.h"
#include "runtime/control/stop_request.h"
#include "support/scoped_work_dir.h"

namespace vemtor {
namespace {

// A stop request during the solve is not a failure of the solve: it does not fall back to the
// seed but goes on to the caller, and the seed files stay as they were.
TEST(RefineLimitCycle, AStopRequestIsNotASeedFallback) {
  testing_support::ScopedWorkDir dir;
  std::string time, row, data;
  for (const double v : testing::exampleStates()) row += std::to_string(v) + "\t";
  for (int i = 0; i <= 4; ++i) {
    time += std::to_string(6 * i) + "\n";
    data += row + "\n";
  }
  dir.write("Time.txt", time);
  dir.write("Data.txt", data);
  RunContext ctx = testing::contextWithLight({1.0});
  ctx.OPREQUIRED = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 55, 59, 63, 67, 72};
  BoundaryValueOptions options;
  options.BCJacobian = bcjac;
  options.NMax = "5000";
  rt::requestStop(SIGTERM);
  EXPECT_THROW(refineLimitCycle(ctx, options), rt::Interrupted);
  rt::clearStopRequest();
  EXPECT_FALSE(ctx.seedFallbackReason);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"Time.txt", "Data.txt"}));
  EXPECT_EQ(dir.read("Time.txt"), time);
  EXPECT_EQ(dir.read("Data.txt"), data);
}

}  // namespace
}  // namespace vemtor
