/*
 * Writes "Settings.txt", reads it with readSettings and checks the outcome. Most values come back
 * as optional fields of RunSettings, while envFile goes into the RunContext. The file is deleted
 * after reading.
 */
#include "input/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "support/scoped_work_dir.h"

namespace {

using testing_support::ScopedWorkDir;
using vemtor::RunContext;
using vemtor::RunSettings;

// The last line of a repeated key wins, so relt ends at 1e-5. "Relt" differs in case and "colour"
// is unknown, so neither changes a field.
TEST(Settings, WorkedExample) {
  ScopedWorkDir dir;
  dir.write("Settings.txt",
            "solver=ode15s\nrelt=1e-4\nabst=1e-6\nmaxStep=2\nrefine=1\nrelt=1e-5\nRelt=1\n"
            "colour=blue\n");
  RunContext ctx;
  const RunSettings s = vemtor::readSettings(ctx);
  EXPECT_EQ(s.ODESolver, "ode15s");
  EXPECT_EQ(s.maxStep, 2.0);
  EXPECT_EQ(s.relt, 1e-5);
  EXPECT_EQ(s.abst, 1e-6);
  EXPECT_EQ(s.refine, 1.0);
  EXPECT_FALSE(s.NMax);
  EXPECT_EQ(ctx.ENVFILE, "");
  EXPECT_FALSE(dir.exists("Settings.txt"));
}

TEST(Settings, EmptyFileLeavesEverythingUnsetAndIsDeleted) {
  ScopedWorkDir dir;
  dir.write("Settings.txt", "");
  RunContext ctx;
  const RunSettings s = vemtor::readSettings(ctx);
  // Tests whether the fields hold a value, not whether it is zero.
  EXPECT_FALSE(s.maxStep || s.relt || s.abst || s.refine || s.ODESolver || s.NMax);
  EXPECT_FALSE(dir.exists("Settings.txt"));
}

// Keys keep their blanks, and so do text values, as in "5000 "; numeric values ignore them, so "
// 2e-3 " is read as 2e-3. A line without "=" is passed over.
TEST(Settings, ValuesAreTakenAsWrittenAfterTheFirstEquals) {
  ScopedWorkDir dir;
  dir.write("Settings.txt",
            "envFile=a=b\r\nsolver=bvp4c\r\nNMax=5000 \r\n\nRELT=1\nrefine=abc\nno equals\n"
            "abst = 1\nrelt=  2e-3 \n");
  RunContext ctx;
  const RunSettings s = vemtor::readSettings(ctx);
  EXPECT_EQ(ctx.ENVFILE, "a=b");
  EXPECT_EQ(s.ODESolver, "bvp4c");  // carriage return removed
  EXPECT_EQ(s.NMax, "5000 ");       // kept as text
  ASSERT_TRUE(s.refine);
  EXPECT_TRUE(std::isnan(*s.refine));  // not a number, no error
  EXPECT_FALSE(s.abst);                // the key is "abst ", not "abst"
  EXPECT_EQ(s.relt, 2e-3);
}

TEST(Settings, LoneCarriageReturnsEndLines) {
  ScopedWorkDir dir;
  dir.write("Settings.txt", "solver=ode45\rrelt=1e-6\rabst=abc\r\rmaxStep=1\r\nrefine=2");
  RunContext ctx;
  const RunSettings s = vemtor::readSettings(ctx);
  EXPECT_EQ(s.ODESolver, "ode45");
  EXPECT_EQ(s.relt, 1e-6);
  EXPECT_EQ(s.maxStep, 1.0);
  EXPECT_EQ(s.refine, 2.0);
  // The numeric values keep their text and line for messages.
  ASSERT_EQ(s.written.count("abst"), 1u);
  EXPECT_EQ(s.written.at("abst").text, "abc");
  EXPECT_EQ(s.written.at("abst").line, 3u);
  EXPECT_EQ(s.written.at("refine").line, 6u);
  // Only numeric settings are recorded in written; solver is text.
  EXPECT_EQ(s.written.count("solver"), 0u);
}

TEST(Settings, MissingFileIsFileNotFound) {
  ScopedWorkDir dir;
  RunContext ctx;
  try {
    vemtor::readSettings(ctx);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "File not found.");
  }
}

}  // namespace
