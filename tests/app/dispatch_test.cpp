/*
 * Calls the status writer and the main entry point inside a scratch directory and judges them by
 * the files they leave there.
 */
#include "app/dispatch.h"

#include <gtest/gtest.h>

#include "app/argument_counts.h"
#include "app/return_msg.h"
#include "support/scoped_work_dir.h"

namespace {

using testing_support::ScopedWorkDir;

TEST(ReturnMsg, WritesTheTextUnchangedAndReplacesTheFile) {
  ScopedWorkDir dir;
  // Longer than the new text, so leftovers would show if the file were not emptied; the "%" and
  // the backslash below show that no formatting is applied.
  dir.write("ReturnMsg.txt", "an older and longer message");
  vemtor::ReturnMsg("line 1\nline 2 100% \\n");
  EXPECT_EQ(dir.read("ReturnMsg.txt"), "line 1\nline 2 100% \\n");
  vemtor::ReturnMsg("");
  EXPECT_EQ(dir.read("ReturnMsg.txt"), "");
}

TEST(Dispatch, AskingForResultsFailsBeforeAnythingElse) {
  ScopedWorkDir dir;
  vemtor::RunContext ctx;
  EXPECT_THROW(vemtor::vemtor_06(ctx, {"osc", "240", "run", "x"}, 1), vemtor::ArgumentCountError);
  EXPECT_TRUE(dir.files().empty());
}

TEST(Dispatch, FinalAcceptsTheModelNameAndDoesNothing) {
  ScopedWorkDir dir;
  dir.write("Settings.txt", "solver=ode45\n");
  vemtor::RunContext ctx;
  vemtor::vemtor_06(ctx, {"osc", "240", "final"});
  EXPECT_EQ(dir.files(), (std::set<std::string>{"Settings.txt"}));
}

}  // namespace
