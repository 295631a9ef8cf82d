// Command line handling of the program, run as a real process.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/jobs/job_dir.h"

namespace {

using jobs::JobDir;

const std::string kInputsMessage =
    "Run-time Error: File: vemtor_06 Line: 1 Column: 1 The function \"vemtor_06\" was called "
    "with more than the declared number of inputs (3).";
const std::string kNoTmax =
    "Undefined variable tmax: the simulation length in hours (second argument) was not given on "
    "the command line.";

// The complaint goes to standard error alone: the unchanged list of files also rules out a
// ReturnMsg.txt. Exit code 2 sets this case apart from a missing tmax, which gives 1.
TEST(Arguments, FourOrMoreArgumentsTouchNothingAndFail) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"osc", "240", "run", "x"},
        std::vector<std::string>{"osc", "240", "final", "x", "y"}}) {
    JobDir job;
    job.copyExample("entrained");
    const std::set<std::string> before = job.files();
    const jobs::ProcessResult r = job.run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, kInputsMessage + "\n");
    EXPECT_EQ(job.files(), before);
  }
}

TEST(Arguments, ModesOtherThanRunDoNothing) {
  // The mode must equal "run" exactly: another case, a trailing blank and an empty argument each
  // count as a different mode, and that is no error.
  for (const std::string mode : {"final", "Run", "", "run "}) {
    JobDir job;
    job.copyExample("entrained");
    const std::set<std::string> before = job.files();
    const jobs::ProcessResult r = job.run({"osc", "240", mode});
    EXPECT_EQ(r.exitCode, 0) << mode;
    EXPECT_EQ(r.err, "") << mode;
    EXPECT_EQ(job.files(), before) << mode;
  }
}

TEST(Arguments, MissingTmaxIsReportedBeforeAnyFileIsTouched) {
  // With no arguments at all the complaint is still about tmax, not about the model name.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"osc"}, std::vector<std::string>{}}) {
    JobDir job;
    job.copyExample("entrained");
    std::set<std::string> expected = job.files();
    const jobs::ProcessResult r = job.run(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(job.returnMsg(), kNoTmax);
    EXPECT_EQ(r.err, kNoTmax + "\n");  // echoed as well
    expected.insert("ReturnMsg.txt");
    EXPECT_EQ(job.files(), expected);
  }
}

TEST(Arguments, UnusableModelNamesEndTheJobBeforeAnyFileIsRead) {
  for (const std::string name : {"", ".", "..", "../osc", "sub/osc", "a\\b"}) {
    JobDir job;
    job.copyExample("entrained");
    std::set<std::string> expected = job.files();
    job.run({name, "240"});
    const std::string msg = job.returnMsg();
    // rfind with position 0 can match only at the start, so this tests how the message begins and
    // leaves the reason after it open.
    EXPECT_EQ(msg.rfind("The model name \"" + name + "\" cannot be used", 0), 0u) << msg;
    expected.insert("ReturnMsg.txt");
    EXPECT_EQ(job.files(), expected) << name;
  }
}

TEST(Arguments, TmaxThatIsNotAFiniteNumberStopsAfterTheSettings) {
  // "1e999" is too large for a double, "inf" and "nan" name values that are not finite, and "24h"
  // has text after the number.
  for (const std::string tmax : {"abc", "", "inf", "nan", "1e999", "24h"}) {
    JobDir job;
    job.copyExample("entrained");
    job.run({"osc", tmax});
    EXPECT_EQ(job.returnMsg(),
              "The simulation length tmax \"" + tmax + "\" is not a finite number of hours.");
    // Settings.txt comes with the example and is gone here, which shows that the settings step was
    // over when tmax was refused.
    EXPECT_EQ(job.files(), (std::set<std::string>{"LD.txt", "Params.txt", "States.txt", "osc.ops",
                                                  "ReturnMsg.txt"}))
        << tmax;
  }
}

// The result tables are preallocated for 50 rows a day; a huge simulation length must not
// turn that into a huge allocation before the job even starts solving.
TEST(Arguments, HugeTmaxDoesNotExhaustMemory) {
  JobDir job;
  job.copyExample("entrained");
  // 1e300 hours is finite, so tmax itself is acceptable, yet at 50 rows a day it would mean about
  // 2e300 rows. The unknown solver ends the job before any solving, so the test stays short.
  job.write("Settings.txt", "solver=none\nrelt=1e-6\nabst=1e-8\nmaxStep=1\nrefine=1\n");
  const jobs::ProcessResult r = job.run({"osc", "1e300"});
  EXPECT_EQ(r.exitCode, 1);
  const std::string msg = job.returnMsg();
  EXPECT_NE(msg.find("\"none\""), std::string::npos) << msg;  // the method, not memory
}

TEST(Arguments, TwoArgumentsRunLikeThreeWithRun) {
  JobDir two;
  JobDir three;
  two.copyExample("entrained");
  three.copyExample("entrained");
  const jobs::ProcessResult a = two.run({"osc", "48"});
  const jobs::ProcessResult b = three.run({"osc", "48", "run"});
  EXPECT_EQ(a.exitCode, b.exitCode);
  // ASSERT, because the loop takes the names from one directory and reads them in the other as
  // well.
  ASSERT_EQ(two.files(), three.files());
  for (const std::string& f : two.files()) EXPECT_EQ(two.read(f), three.read(f)) << f;
}

TEST(Arguments, UnwritableReturnMsgEndsTheProcessWithAFailure) {
  JobDir job;
  // A directory of that name keeps the status file from being written, and the missing tmax gives
  // the job something to report.
  std::filesystem::create_directory(job.path() / "ReturnMsg.txt");
  const jobs::ProcessResult r = job.run({"osc"});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_EQ(r.err, kNoTmax +
                       "\nCannot write the status file \"ReturnMsg.txt\": a directory has that "
                       "name.\n");
  // The list holds just the directory, so the failed write left no temporary file behind.
  EXPECT_EQ(job.files(), (std::set<std::string>{"ReturnMsg.txt"}));
}

}  // namespace
