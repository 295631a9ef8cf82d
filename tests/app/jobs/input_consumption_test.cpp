// Which input files a job leaves in its directory when it fails at each of them, run as a
// real process.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/jobs/job_dir.h"
#include "app/jobs/result_tables.h"

namespace {

using jobs::JobDir;
using Files = std::set<std::string>;

// The example job with every optional input present.
void fullJob(const JobDir& job) {
  // Has to come first: fs::copy_file throws when the target exists, so a file written earlier
  // under an example's name would stop the copy.
  job.copyExample("entrained");
  job.write("Temp.txt", "0 20\n12 25\n");
  // Ends in CR LF so that the complete-job test can show the line ending comes back unchanged.
  job.write("Vern.txt", "version 1\r\n");
  job.write("osc.pmpt", "12 24 36 0.5 f\n");
  job.write("osc.stpt", "3 48 0 a\n");
}

const Files kAllInputs{"Settings.txt", "osc.ops",  "Params.txt", "States.txt", "LD.txt",
                       "Temp.txt",     "Vern.txt", "osc.pmpt",   "osc.stpt"};

// Turns the listing before a run into the one expected after it fails: the consumed inputs go and
// the message arrives. `files` is a copy, so the caller's set stays as it was, and erasing a name
// that is not in it does nothing.
Files without(Files files, const Files& gone) {
  for (const std::string& g : gone) files.erase(g);
  files.insert("ReturnMsg.txt");
  return files;
}

// One way to spoil a full job. `gone` names what the program itself removes; a file that the test
// removed is already absent from the listing the expectation starts from.
struct Case {
  const char* label;
  std::string file;     // the file to change
  std::string content;  // its new content; "-" removes it, "/" makes it a directory
  std::string message;
  Files gone;  // inputs consumed before the failure
};

// Each case starts from a full job, spoils one file and compares the exact message and the
// directory listing. The expected sets grow in the order of consumption: Settings, Params, States,
// LD, Temp, Vern. So a bad "Temp.txt" finds "LD.txt" gone, but itself and "Vern.txt" still there.
TEST(InputConsumption, FailureAtEachInputLeavesThatFileAndTheLaterOnes) {
  const Files settings{"Settings.txt"};
  const Files upToStates{"Settings.txt", "Params.txt", "States.txt"};
  // "osc.ops", "osc.pmpt" and "osc.stpt" are left out because a job keeps its model's files even
  // after reading them.
  const Files allConsumable{"Settings.txt", "Params.txt", "States.txt",
                            "LD.txt",       "Temp.txt",   "Vern.txt"};
  // Rows with a missing setting expect every consumable input gone, since the lack is reported
  // only after those inputs are consumed. Where two settings are missing, the message shows which
  // is looked up first: without abst and refine it names abst, without relt and maxStep it names
  // relt.
  const Case cases[] = {
      {"no settings", "Settings.txt", "-", "File not found.", {}},
      {"no ops", "osc.ops", "-", "File not found.", settings},
      {"bad ops", "osc.ops", "1\nx\n",
       "Cannot read \"osc.ops\", line 2: the record \"x\" does not fit the layout \"%d\" (a whole "
       "number was expected at \"x\").",
       settings},
      {"no params", "Params.txt", "-", "Cannot open \"Params.txt\": No such file or directory.",
       settings},
      {"bad params", "Params.txt", "0.5\n0.2 1e999\n",
       "Cannot read \"Params.txt\", line 2: the number \"1e999\" is beyond the range of numbers "
       "(about 1.8e308 in size).",
       settings},
      {"no states",
       "States.txt",
       "-",
       "Cannot open \"States.txt\": No such file or directory.",
       {"Settings.txt", "Params.txt"}},
      {"bad LD", "LD.txt", "0 1\n12\n",
       "Cannot read \"LD.txt\", line 2: a row of 1 value where the rows before have 2.",
       upToStates},
      {"bad Temp",
       "Temp.txt",
       "0 20 6\n",
       "Cannot read \"Temp.txt\", line 1: a row of 1 value where the rows before have 2.",
       {"Settings.txt", "Params.txt", "States.txt", "LD.txt"}},
      {"Vern is a directory",
       "Vern.txt",
       "/",
       "Cannot read \"Vern.txt\": Is a directory.",
       {"Settings.txt", "Params.txt", "States.txt", "LD.txt", "Temp.txt"}},
      {"bad pmpt", "osc.pmpt", "12 24 36 f\n",
       "Cannot read \"osc.pmpt\", line 1: the record \"12 24 36 f\" does not fit the layout "
       "\"%d %f %f %f %c\" (a number was expected at \"f\").",
       allConsumable},
      {"bad stpt", "osc.stpt", "3 48 0\n",
       "Cannot read \"osc.stpt\", line 1: the record \"3 48 0\" does not fit the layout "
       "\"%d %f %f %c\" (the file ends inside the record).",
       allConsumable},
      {"pmpt type on the next line", "osc.pmpt", "13 24 36 0.5\n12 24 36 0.5 f\n",
       "Cannot read \"osc.pmpt\", line 1: the record \"13 24 36 0.5\" does not fit the layout "
       "\"%d %f %f %f %c\" (the type letter is missing at the end of the line).",
       allConsumable},
      {"stpt type on the next line", "osc.stpt", "3 24 0\n15 48 1 a\n",
       "Cannot read \"osc.stpt\", line 1: the record \"3 24 0\" does not fit the layout "
       "\"%d %f %f %c\" (the type letter is missing at the end of the line).",
       allConsumable},
      {"no solver", "Settings.txt", "relt=1e-6\nabst=1e-8\nmaxStep=1\nrefine=1\n",
       "Undefined variable ODESolver: \"Settings.txt\" has no \"solver\" line (the name of the "
       "method).",
       allConsumable},
      {"no refine", "Settings.txt", "solver=ode45\nrelt=1e-6\nabst=1e-8\nmaxStep=1\n",
       "Undefined variable refine: \"Settings.txt\" has no \"refine\" line (the output "
       "refinement factor).",
       allConsumable},
      {"abst named first", "Settings.txt", "solver=ode45\nrelt=1e-6\nmaxStep=1\n",
       "Undefined variable abst: \"Settings.txt\" has no \"abst\" line (the absolute error "
       "tolerance).",
       allConsumable},
      {"relt before maxStep", "Settings.txt", "solver=ode23\nabst=1e-8\nrefine=1\n",
       "Undefined variable relt: \"Settings.txt\" has no \"relt\" line (the relative error "
       "tolerance).",
       allConsumable},
      {"maxStep before refine", "Settings.txt", "solver=ode23\nabst=1e-8\nrelt=1e-3\n",
       "Undefined variable maxStep: \"Settings.txt\" has no \"maxStep\" line (the largest step "
       "in hours).",
       allConsumable},
      {"bvp4c without NMax", "Settings.txt", "solver=bvp4c\nrelt=1e-6\n",
       "Undefined variable NMax: \"Settings.txt\" has no \"NMax\" line (the largest number of "
       "mesh points of the limit-cycle refinement).",
       allConsumable},
  };
  for (const Case& c : cases) {
    JobDir job;
    fullJob(job);
    if (c.content == "-") job.remove(c.file);
    else if (c.content == "/") {
      // A directory cannot be created over a regular file, so the name is freed first.
      job.remove(c.file);
      std::filesystem::create_directory(job.path() / c.file);
    } else job.write(c.file, c.content);
    // Taken after the change, so a removed file is not expected back: for "no ops" the run takes
    // away "Settings.txt" and adds "ReturnMsg.txt", and "osc.ops" plays no part.
    const Files present = job.files();
    const jobs::ProcessResult r = job.run({"osc", "96"});
    EXPECT_EQ(r.exitCode, 1) << c.label;
    EXPECT_EQ(job.returnMsg(), c.message) << c.label;
    // Comparing whole sets also catches a result or temporary file left behind by the failed job.
    EXPECT_EQ(job.files(), without(present, c.gone)) << c.label;
  }
}

// Settings that a path does not use are not required on it: an integration job without
// "NMax" and a refinement without tolerances or steps both succeed.
TEST(InputConsumption, SettingsOfTheOtherPathAreNotRequired) {
  JobDir seedJob;
  seedJob.copyExample("entrained");
  // The refinement case below takes this run's "Time.txt" and "Data.txt" as its seed, so the test
  // stops here if the run fails.
  ASSERT_EQ(seedJob.run({"osc", "24"}).exitCode, 0);
  struct Case {
    std::string settings, msg;
    bool seed;
  };
  const Case cases[] = {
      {"solver=ode45\nrelt=1e-6\nabst=1e-8\nmaxStep=1\nrefine=1\n", "", false},  // no NMax
      {"solver=bvp4c\nNMax=1000\n", "Limit cycle found successfully!", true},
  };
  for (const Case& c : cases) {
    JobDir job;
    job.copyExample("entrained");
    job.write("Settings.txt", c.settings);
    // The refinement starts from existing results. The integration case starts without them, so
    // finding both files afterwards shows that its run wrote them.
    if (c.seed) {
      job.write("Time.txt", seedJob.read("Time.txt"));
      job.write("Data.txt", seedJob.read("Data.txt"));
    }
    const jobs::ProcessResult r = job.run({"osc", "24"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(job.returnMsg(), c.msg);
    EXPECT_TRUE(job.exists("Time.txt") && job.exists("Data.txt"));
  }
}

// A complete job consumes every input but the model's files and leaves its full result set in
// their place, and no message.
TEST(InputConsumption, ACompleteJobConsumesItsInputs) {
  JobDir job;
  fullJob(job);
  const jobs::ProcessResult r = job.run({"osc", "96"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // "LD.txt", "Temp.txt" and "Vern.txt" are here as outputs under their input names, while
  // "Settings.txt", "Params.txt" and "States.txt" are gone for good. The same comparison proves
  // that there is no "ReturnMsg.txt".
  EXPECT_EQ(job.files(), (Files{"osc.ops", "osc.pmpt", "osc.stpt", "Time.txt", "Data.txt", "LD.txt",
                                "Temp.txt", "Vern.txt", "ParamVals.txt"}));
  // The names of the optional inputs now hold results: one line per row of "Time.txt".
  const std::size_t rows = jobs::parseColumn(job.read("Time.txt")).size();
  // That is at least 97 rows, as many as there are whole hours from 0 to 96.
  EXPECT_GT(rows, 96u);
  EXPECT_EQ(jobs::parseTable(job.read("LD.txt")).size(), rows);
  // The input had just two lines, so a count equal to `rows` shows that the result replaced it.
  EXPECT_EQ(jobs::parseColumn(job.read("Temp.txt")).size(), rows);
  // "ParamVals.txt" has one row more than "Time.txt": 100 times would go with 101 rows.
  EXPECT_EQ(jobs::parseTable(job.read("ParamVals.txt")).size(), rows + 1);
  EXPECT_EQ(job.read("Vern.txt"), "version 1\r\n");
}

}  // namespace
