// The informational command lines, run as a real process: they print, exit 0 and touch no file.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "app/jobs/job_dir.h"

namespace {

using jobs::JobDir;

// Runs the program with its informational flags and checks what it prints, first by key phrases
// and then, for the code table, line by line. JobDir supplies the directory and captures the
// output, and file listings taken before and after a run show that no file came or went. The last
// test gives near misses of the flags, which must be handled as jobs.
struct InfoCase {
  std::string flag;
  std::string mustContain;
};

TEST(InfoFlags, PrintExitZeroAndTouchNoFile) {
  for (const InfoCase& c :
       {InfoCase{"--version", "vemtor_06 " VEMTOR_VERSION "\n"}, InfoCase{"--help", "Exit status"},
        InfoCase{"-h", "Usage: vemtor_06"}, InfoCase{"--codes", "72\tstate y(21)\n"}}) {
    JobDir job;
    job.copyExample("entrained");
    const std::set<std::string> before = job.files();
    const jobs::ProcessResult r = job.run({c.flag});
    EXPECT_EQ(r.exitCode, 0) << c.flag;
    EXPECT_NE(r.out.find(c.mustContain), std::string::npos) << c.flag << ":\n" << r.out;
    EXPECT_EQ(r.err, "") << c.flag;
    EXPECT_EQ(job.files(), before) << c.flag;
  }
}

TEST(InfoFlags, HelpNamesTheArgumentsSettingsAndExitStatuses) {
  JobDir job;
  const std::string help = job.run({"--help"}).out;
  for (const char* word : {"MODEL", "HOURS", "final", "Settings.txt", "Data.txt", "ReturnMsg.txt",
                           "precision", "128+n", "README"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  EXPECT_EQ(job.run({"-h"}).out, help);
}

TEST(InfoFlags, CodesAreATabSeparatedTableOfAllSeventyFiveCodes) {
  JobDir job;
  std::istringstream lines(job.run({"--codes"}).out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "code\tquantity");
  // Holds the code the next row must carry, so it ends one past the last: 75 rows leave 76.
  int expected = 1;
  for (; std::getline(lines, line); ++expected) {
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    EXPECT_EQ(line.substr(0, tab), std::to_string(expected));
    EXPECT_GT(line.size(), tab + 1) << line;
    EXPECT_EQ(line.find('\t', tab + 1), std::string::npos) << line;
  }
  EXPECT_EQ(expected, 76);
}

TEST(InfoFlags, AnyOtherSingleArgumentIsAModelNameWithoutTmax) {
  // Flags match whole and by case: the trailing space in "--help " is enough to make it a model
  // name.
  for (const std::string arg : {"--Version", "--help ", "-v", "--codes=1"}) {
    JobDir job;
    const jobs::ProcessResult r = job.run({arg});
    EXPECT_EQ(r.out, "") << arg;
    // The directory is empty here, yet the missing tmax is what gets reported, not a missing file.
    EXPECT_NE(job.returnMsg().find("Undefined variable tmax"), std::string::npos) << arg;
  }
  JobDir job;  // a flag with more arguments is not one either
  job.run({"--version", "24"});
  EXPECT_NE(job.returnMsg(), "");
}

}  // namespace
