// How a job ends, run as a real process: its exit status, the files beside the job (links,
// temporary files, whole result sets), file-size limits, stop signals and the bound on what a
// job may write.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/jobs/job_dir.h"

namespace {

using jobs::JobDir;
using Files = std::set<std::string>;
namespace fs = std::filesystem;

// "Time.txt" and "Data.txt" of a one-day run of the entrained example.
struct Seed {
  std::string time, data;
};
const Seed& oneDaySeed() {
  static const Seed seed = [] {
    JobDir job;
    job.copyExample("entrained");
    job.run({"osc", "24"});
    return Seed{job.read("Time.txt"), job.read("Data.txt")};
  }();
  return seed;
}

void refinementJob(const JobDir& job, const std::string& nmax) {
  job.copyExample("entrained");
  job.write("Settings.txt", "solver=bvp4c\nNMax=" + nmax + "\n");
  job.write("Time.txt", oneDaySeed().time);
  job.write("Data.txt", oneDaySeed().data);
}

std::function<void()> fileSizeLimit(rlim_t bytes) {
  return [bytes] {
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  };
}

TEST(ExitStatus, EachOutcomeHasItsStatus) {
  struct Case {
    const char* label;
    std::function<void(const JobDir&)> prepare;
    std::vector<std::string> args;
    int status;
    std::string err;  // what standard error must hold
  };
  const auto example = [](const JobDir& job) { job.copyExample("entrained"); };
  const Case cases[] = {
      {"results written", example, {"osc", "24"}, 0, ""},
      {"an error",
       [](const JobDir& job) {
         job.copyExample("entrained");
         job.write("Params.txt", "1e999999\n");
       },
       {"osc", "24"},
       1,
       "Cannot read \"Params.txt\", line 1: the number \"1e999999\" is beyond the range of numbers "
       "(about 1.8e308 in size).\n"},
      {"a missing file names it",
       [](const JobDir& job) {
         job.copyExample("entrained");
         job.remove("osc.ops");
       },
       {"osc", "24"},
       1,
       "File not found. The missing file is \"osc.ops\".\n"},
      {"four arguments", example, {"osc", "24", "run", "x"}, 2, ""},
      {"limit cycle found",
       [](const JobDir& job) { refinementJob(job, "5000"); },
       {"osc", "24"},
       0,
       ""},
      {"seed used, with the solver's reason",
       [](const JobDir& job) { refinementJob(job, "many"); },
       {"osc", "24"},
       3,
       "The limit-cycle refinement used its seed: NMax \"many\" is not a whole number of mesh "
       "points of at least 2.\n"},
      {"ReturnMsg.txt cannot be written",
       [](const JobDir& job) {
         job.copyExample("entrained");
         job.write("Params.txt", "1e999999\n");
         fs::create_directory(job.path() / "ReturnMsg.txt");
       },
       {"osc", "24"},
       4,
       "Cannot read \"Params.txt\", line 1: the number \"1e999999\" is beyond the range of numbers "
       "(about 1.8e308 in size).\nCannot write the status "
       "file \"ReturnMsg.txt\": a directory has that name.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    JobDir job;
    c.prepare(job);
    const jobs::ProcessResult r = job.run(c.args);
    EXPECT_EQ(r.exitCode, c.status);
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    }
  }
}

// Links with the names of the former temporary files and of "ReturnMsg.txt" lead out of the
// job directory: the program writes through none of them, and leaves the links, which are
// the caller's, where they are.
TEST(JobFiles, LinksBesideTheJobAreNeverFollowed) {
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing job" : "successful job");
    JobDir job;
    job.copyExample("entrained");
    job.write("osc.pmpt", "12 6 18 1.5 f\n");
    if (fail) job.write("States.txt", "1 2 3\n");
    const fs::path outside = job.path().parent_path() / "outside";
    fs::create_directory(outside);
    const std::vector<std::string> links = {"Time.txt.partial", "Data.txt.partial",
                                            "ParamVals.txt.partial", "ReturnMsg.txt"};
    for (const std::string& name : links) {
      jobs::JobDir::writeFile(outside / name, "not the job's\n");
      fs::create_symlink(outside / name, job.path() / name);
    }
    const jobs::ProcessResult r = job.run({"osc", "24"});
    EXPECT_EQ(r.exitCode, fail ? 1 : 0) << r.err;
    for (const std::string& name : links) {
      EXPECT_EQ(jobs::JobDir::readFile(outside / name), "not the job's\n") << name;
      if (name != "ReturnMsg.txt" || !fail) {
        EXPECT_TRUE(fs::is_symlink(job.path() / name)) << name;
      }
    }
    const Files results{"Time.txt", "Data.txt", "LD.txt", "ParamVals.txt"};
    for (const std::string& name : results) {
      EXPECT_EQ(fs::is_regular_file(fs::symlink_status(job.path() / name)), !fail) << name;
    }
    if (fail) {
      EXPECT_FALSE(fs::is_symlink(job.path() / "ReturnMsg.txt"));
      EXPECT_NE(job.returnMsg().find("States.txt"), std::string::npos) << job.returnMsg();
    }
  }
}

// The last file of the set cannot be put in place: none of the job's result files is.
TEST(JobFiles, AResultThatCannotBePutInPlaceLeavesNoResultOfTheJob) {
  JobDir job;
  job.copyExample("entrained");
  job.write("osc.pmpt", "12 6 18 1.5 f\n");
  fs::create_directory(job.path() / "ParamVals.txt");
  const jobs::ProcessResult r = job.run({"osc", "24"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(job.returnMsg(),
            "Cannot write the result file \"ParamVals.txt\": a directory has that name.");
  EXPECT_EQ(job.files(), (Files{"osc.ops", "osc.pmpt", "ParamVals.txt", "ReturnMsg.txt"}));
}

// Beyond the file-size limit a write fails with its reason instead of killing the job; with no
// room even for the status file, the exit status tells.
TEST(JobFiles, AFileSizeLimitEndsTheJobWithItsMessage) {
  {
    JobDir job;
    job.copyExample("entrained");
    jobs::RunOptions o;
    o.inChild = fileSizeLimit(32 * 1024);  // "Time.txt" fits, "Data.txt" does not
    const jobs::ProcessResult r = job.run({"osc", "240"}, o);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(job.returnMsg(), "Cannot write the result file \"Data.txt\": File too large.");
    EXPECT_EQ(job.files(), (Files{"osc.ops", "ReturnMsg.txt"}));
  }
  {
    JobDir job;
    job.copyExample("entrained");
    jobs::RunOptions o;
    o.inChild = fileSizeLimit(0);
    const jobs::ProcessResult r = job.run({"osc", "24"}, o);
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(job.files(), (Files{"osc.ops"}));  // no empty "ReturnMsg.txt", no temporary file
  }
}

// What a batch scheduler, a terminal or a closed session sends stops the job at its next step,
// with a message that names the signal and the time reached.
TEST(JobSignals, StopSignalsEndTheJobWithAMessage) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string name = sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP";
    SCOPED_TRACE(name);
    JobDir job;
    job.copyExample("entrained");
    jobs::RunOptions o;
    o.sendSignal = sig;
    const jobs::ProcessResult r = job.run({"osc", "100000"}, o);  // about 10 s of work
    EXPECT_EQ(r.exitCode, 128 + sig) << r.err;
    const std::string msg = job.returnMsg();
    const std::string start = "The job was stopped by " + name + " (signal " + std::to_string(sig) +
                              "): ode45 stopped at t = ";
    EXPECT_EQ(msg.substr(0, start.size()), start) << msg;
    EXPECT_NE(msg.find("; no result file was written."), std::string::npos) << msg;
    EXPECT_EQ(job.files(), (Files{"osc.ops", "ReturnMsg.txt"}));
  }
}

// A refinement whose light table holds half a million columns: its zero "LD.txt" alone would
// pass the bound on the values a job may write, so the job ends before it writes, and the seed
// stays.
TEST(JobFiles, ResultsBeyondTheBoundEndTheJobBeforeAnythingIsWritten) {
  JobDir job;
  job.copyExample("entrained");
  job.write("Settings.txt", "solver=bvp4c\nNMax=5000\n");
  std::string ops, time, data, light = "0";
  for (int k = 1; k <= 20; ++k) ops += std::to_string(k) + "\n";
  for (int i = 0; i <= 200; ++i) {
    time += std::to_string(0.12 * i) + "\n";
    for (int k = 0; k < 20; ++k) data += "1.000000\t";
    data += "\n";
  }
  for (int k = 0; k < 500000; ++k) light += " 1";
  job.write("osc.ops", ops);  // 20 codes: the solve fails at once and the seed is used
  job.write("Time.txt", time);
  job.write("Data.txt", data);
  job.write("LD.txt", light + "\n");
  const jobs::ProcessResult r = job.run({"osc", "240"});
  EXPECT_EQ(r.exitCode, 1);
  // 201 rows of 1 + 20 + 500000 values.
  EXPECT_EQ(job.returnMsg(),
            "The result files of this job would hold more than 100000000 values (about 1 GB of "
            "text), the most that a job may write: its 201 rows hold 100504221 values; no result "
            "file was written.");
  EXPECT_EQ(job.read("Time.txt"), time);
  EXPECT_EQ(job.read("Data.txt"), data);
  EXPECT_FALSE(job.exists("LD.txt"));
}

// A state perturbation before 0 h starts the run there: row 1 holds the state at that time and
// carries its time.
TEST(FirstRow, IsStampedWithTheStartOfTheFirstSegment) {
  JobDir job;
  job.copyExample("entrained");
  job.write("osc.stpt", "3 -5 0 +\n");  // adds nothing: only the start moves
  const std::string states = job.read("States.txt");
  ASSERT_EQ(job.run({"osc", "24"}).exitCode, 0);
  const std::string time = job.read("Time.txt");
  EXPECT_EQ(time.substr(0, time.find('\n')), "-5.000000");
  const double second = std::stod(time.substr(time.find('\n') + 1));
  EXPECT_GT(second, -5.0);
  EXPECT_LT(second, -4.0);
  // Codes 1 to 16 are the first 16 states: row 1 is the initial state.
  const std::string data = job.read("Data.txt");
  EXPECT_NEAR(std::stod(data), std::stod(states), 5e-7);  // six decimals
}

}  // namespace
