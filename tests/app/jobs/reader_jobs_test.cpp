// Input files as real callers write them, run by the real program: other line ends, a
// byte-order mark or a closing comment must not change a result, and input that cannot be
// used must end the job with a message that names the file, the line or the setting.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/jobs/job_dir.h"

namespace {

using jobs::JobDir;

// exampleResults reads these without checking that they exist, so every job it runs has to write
// all three. LD.txt is also an input of the example, so after a run that name holds the recorded
// table instead of the light schedule.
const char* const kResultFiles[] = {"Time.txt", "Data.txt", "LD.txt"};
// The three bytes of the UTF-8 byte-order mark, kept at namespace scope so that the lambdas in the
// case table can use it without a capture.
const std::string kBom = "\xEF\xBB\xBF";

// Works on its own copy and swaps each line feed for a carriage return, so "a\nb\n" becomes
// "a\rb\r" with its length unchanged.
std::string withLoneCarriageReturns(std::string text) {
  for (char& c : text)
    if (c == '\n') c = '\r';
  return text;
}

// The entrained example over 48 h, with `file` replaced by what `change` makes of it.
std::map<std::string, std::string> exampleResults(const std::string& file,
                                                  std::string (*change)(std::string)) {
  JobDir job;
  job.copyExample("entrained");
  // An empty name leaves the example as it is and never calls `change`, which is why the reference
  // run may pass nullptr. The copy has to come first, since the text to change is read from the
  // job directory.
  if (!file.empty()) job.write(file, change(job.read(file)));
  const jobs::ProcessResult r = job.run({"osc", "48"});
  // EXPECT, not ASSERT: the fatal macros return without a value, which does not compile in a
  // function that returns a map.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(job.returnMsg(), "");
  std::map<std::string, std::string> out;
  for (const char* name : kResultFiles) out[name] = job.read(name);
  return out;
}

TEST(ReaderJobs, MeaningPreservingFormsGiveTheSameResultBytes) {
  const auto reference = exampleResults("", nullptr);
  // Without this, empty results on both sides would compare equal and the cases below would prove
  // nothing.
  ASSERT_FALSE(reference.at("Time.txt").empty());
  struct Case {
    const char* file;
    // A plain function pointer is enough because the lambdas in the table capture nothing; one
    // with a capture would not convert.
    std::string (*change)(std::string);
  };
  const Case cases[] = {
      {"LD.txt", withLoneCarriageReturns},
      {"Settings.txt", withLoneCarriageReturns},
      {"Params.txt", withLoneCarriageReturns},
      {"LD.txt", [](std::string t) { return kBom + t; }},
      {"Params.txt", [](std::string t) { return kBom + t; }},
      {"States.txt", [](std::string t) { return kBom + t; }},
      {"osc.ops", [](std::string t) { return kBom + t; }},
      {"Params.txt", [](std::string t) { return t + "end of parameters\n"; }},
      {"States.txt", [](std::string t) { return t + "# initial state of run 12\n"; }},
  };
  // Each case is a whole 48 h run, and the map comparison covers the bytes of all three files, not
  // only the one that was changed.
  for (const Case& c : cases) EXPECT_EQ(exampleResults(c.file, c.change), reference) << c.file;
}

TEST(ReaderJobs, InputThatCannotBeUsedNamesFileLineOrSetting) {
  struct Case {
    std::string file, content, message;
  };
  const Case cases[] = {
      {"LD.txt", "0\t1\n12\t0\n6\t1\n",
       "Cannot read \"LD.txt\", line 3: the time 6 comes before the time 12 of line 2; the times "
       "of a schedule must not decrease."},
      {"Temp.txt", "21\n",
       "Cannot look up the temperature at t = 0 h: \"Temp.txt\" holds one number where pairs of "
       "a time and a temperature are needed."},
      {"Settings.txt", "solver=ode45\nrelt=abc\nabst=1e-8\nmaxStep=1\nrefine=1\n",
       "The setting \"relt\" (the relative error tolerance) in \"Settings.txt\", line 2 is "
       "\"abc\", which is not a number."},
      {"Settings.txt", "solver=ode23\r\nrelt=1e-6\r\nabst=1e-8\r\nmaxStep=1e999\r\nrefine=1\r\n",
       "The setting \"maxStep\" (the largest step in hours) in \"Settings.txt\", line 4 is "
       "\"1e999\", which is beyond the range of numbers."},
      {"Settings.txt", "solver=ode45\nrelt=1e-400\nabst=1e-8\nmaxStep=1\nrefine=1\n",
       "The setting \"relt\" (the relative error tolerance) in \"Settings.txt\", line 2 is "
       "\"1e-400\", which is not a positive number (it reads as 0)."},
      {"Settings.txt", "solver=ode15s\nrelt=1e-6\nabst=1e-8\nmaxStep=-1\nrefine=1\n",
       "The setting \"maxStep\" (the largest step in hours) in \"Settings.txt\", line 4 is "
       "\"-1\", which is not a positive number."},
      {"Settings.txt", "solver=ode45\nrelt=1e-6\nabst=1e-8\nmaxStep=1\nrefine=2.5\n",
       "The setting \"refine\" (the output refinement factor) in \"Settings.txt\", line 5 is "
       "\"2.5\", which is not a whole number from 1 to 1000000."},
      {"Settings.txt", "solver: ode45\nrelt=1e-6\nabst=1e-8\nmaxStep=1\nrefine=1\n",
       "Undefined variable ODESolver: \"Settings.txt\" has no \"solver\" line (the name of the "
       "method); line 1, \"solver: ode45\", has no \"=\", so it sets nothing."},
      {"Params.txt", "0.5 0.5\nend of parameters\n0.5\n",
       "Index exceeds matrix dimensions: the parameter vector has 2 entries, but the model reads "
       "P(1) to P(88): Params.txt must hold at least 88 numbers."},
  };
  for (const Case& c : cases) {
    JobDir job;
    job.copyExample("entrained");
    // Replaces one file of an otherwise valid example, so the message can only come from that
    // file.
    job.write(c.file, c.content);
    job.run({"osc", "24"});
    EXPECT_EQ(job.returnMsg(), c.message) << c.file;
    // The job has to stop before it writes any solution, not just report the problem afterwards.
    EXPECT_FALSE(job.exists("Data.txt")) << c.file;
  }
}

// A relative tolerance below what doubles can deliver is used at the smallest one that they
// can, with a warning that names the setting.
TEST(ReaderJobs, ARelativeToleranceBelowDoublePrecisionIsRaisedWithAWarning) {
  // Indexed by `below`: entry 1 is the run at 1e-30, entry 0 the run at the limit itself, which is
  // 100 times the double epsilon of 2.220446049250313e-16.
  std::string data[2];
  for (const std::string relt : {"1e-30", "2.220446049250313e-14"}) {
    JobDir job;
    job.copyExample("entrained");
    job.write("Settings.txt", "solver=ode45\nrelt=" + relt + "\nabst=1e-8\nmaxStep=1\nrefine=1\n");
    const jobs::ProcessResult run = job.run({"osc", "1"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(job.returnMsg(), "");
    const bool below = relt == "1e-30";
    // Checks both directions: the warning must appear for 1e-30 and must be absent at the limit.
    // It goes to the error stream only, so the job's message stays empty.
    EXPECT_EQ(
        run.err.find("warning: \"relt\" in Settings.txt, line 2 is \"1e-30\"") != std::string::npos,
        below)
        << run.err;
    data[below] = job.read("Data.txt");
  }
  // Equal bytes show that 1e-30 was really replaced by the limit, not merely warned about.
  EXPECT_EQ(data[0], data[1]);
}

// A one-day seed of the example, refined with the given settings and seed files.
std::string refinementOutcome(const std::string& settings, const std::string& timePrefix = "") {
  // Built on the first call and shared by later ones, so the integration that makes the seed runs
  // once per process.
  static const std::map<std::string, std::string> seed = [] {
    JobDir job;
    job.copyExample("entrained");
    job.run({"osc", "24"});
    return std::map<std::string, std::string>{{"Time.txt", job.read("Time.txt")},
                                              {"Data.txt", job.read("Data.txt")}};
  }();
  JobDir job;
  job.copyExample("entrained");
  job.write("Settings.txt", settings);
  // The prefix lands before the first time: a byte-order mark leaves the number of times
  // unchanged, while a whole line adds one that has no row in Data.txt.
  job.write("Time.txt", timePrefix + seed.at("Time.txt"));
  job.write("Data.txt", seed.at("Data.txt"));
  job.run({"osc", "24"});
  return job.returnMsg();
}

TEST(ReaderJobs, SettingsTheRefinementDoesNotUseStayFree) {
  const std::string found = refinementOutcome("solver=bvp4c\nNMax=5000\n");
  // Pins the baseline to success, so that the comparisons with `found` cannot pass on a failure
  // common to all runs.
  ASSERT_EQ(found, "Limit cycle found successfully!");
  EXPECT_EQ(refinementOutcome("solver=bvp4c\nNMax=5000\nrelt=abc\nmaxStep=1e999\n"), found);
  EXPECT_EQ(refinementOutcome("solver=bvp4c\rNMax=5000\r"), found);
  EXPECT_EQ(refinementOutcome("solver=bvp4c\nNMax=5000\n", kBom), found);
  // An NMax that is not a number keeps its outcome; the refinement's own message.
  EXPECT_EQ(refinementOutcome("solver=bvp4c\nNMax=abc\nrelt=abc\n"),
            "Limit cycle not found! Using seed instead.");
}

TEST(ReaderJobs, ASeedTimeBeyondTheRangeNamesFileAndLine) {
  // The extra line also leaves one more time than rows, yet the expected message is the one about
  // the range: the number is refused before the two files are matched.
  EXPECT_EQ(refinementOutcome("solver=bvp4c\nNMax=5000\n", "1e999999\n"),
            "Cannot read \"Time.txt\", line 1: the number \"1e999999\" is beyond the range of "
            "numbers (about 1.8e308 in size).");
}

}  // namespace
