#include "output/result_files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/result_set.h"
#include "support/scoped_work_dir.h"

namespace {

using testing_support::ScopedWorkDir;
using vemtor::Matrix;
using vemtor::RunContext;

Matrix table(const std::vector<std::vector<double>>& rows) {
  Matrix m;
  for (std::size_t r = 0; r < rows.size(); ++r) m.setRow(r + 1, rows[r]);
  return m;
}

// A context with every optional table present.
RunContext fullJob() {
  RunContext ctx;
  ctx.TIME_POINTS = table({{0}, {0.5}, {1.25}});
  ctx.RESULTS = table({{1, -0.25, 1e-9}, {208, 2, 3}, {-1, 0.0000005, 1234.5678915}});
  ctx.HAS_LD = 2;
  ctx.LD_CYCLE = table({{1, 0}, {1, 0.5}, {0, 0}});
  ctx.HAS_TEMP = 1;
  ctx.TEMP_CYCLE = table({{20}, {20}, {25.5}});
  ctx.HAS_VERN = 1;
  ctx.VERN_VALS = {"version 3\r\n", "100% \\n literal %s %d\r\n", "last line without end"};
  ctx.PETURBED_PARAMS = {3, 17};
  ctx.PARAMETERS = table({{1.5, 2}, {0.75, 2}, {0.75, -1}});
  return ctx;
}

TEST(ResultFiles, WritesEveryFileByteForByte) {
  ScopedWorkDir dir;
  vemtor::writeResultFiles(fullJob());
  EXPECT_EQ(dir.read("Time.txt"), "0.000000\n0.500000\n1.250000\n");
  EXPECT_EQ(dir.read("Data.txt"),
            "1.000000\t-0.250000\t0.000000\t\n"
            "208.000000\t2.000000\t3.000000\t\n"
            "-1.000000\t0.000000\t1234.567892\t\n");
  EXPECT_EQ(dir.read("LD.txt"),
            "1.000000\t0.000000\t\n1.000000\t0.500000\t\n0.000000\t0.000000\t\n");
  EXPECT_EQ(dir.read("Temp.txt"), "20.000000\n20.000000\n25.500000\n");
  EXPECT_EQ(dir.read("Vern.txt"), "version 3\r\n100% \\n literal %s %d\r\nlast line without end");
  EXPECT_EQ(dir.read("ParamVals.txt"),
            "3.000000\t17.000000\t\n"
            "1.500000\t2.000000\t\n0.750000\t2.000000\t\n0.750000\t-1.000000\t\n");
  EXPECT_EQ(dir.files(), (std::set<std::string>{"Time.txt", "Data.txt", "LD.txt", "Temp.txt",
                                                "Vern.txt", "ParamVals.txt"}));
}

TEST(ResultFiles, WritesOnlyTimeAndDataWithoutOptionalInputs) {
  ScopedWorkDir dir;
  RunContext ctx;
  ctx.TIME_POINTS = table({{0}});
  ctx.RESULTS = table({{4}});
  ctx.HAS_LD = -1;  // an LD.txt without numbers
  ctx.LD_CYCLE = table({{7}});
  vemtor::writeResultFiles(ctx);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"Time.txt", "Data.txt"}));
  EXPECT_EQ(dir.read("Data.txt"), "4.000000\t\n");
}

TEST(ResultFiles, TablesWithoutRowsGiveEmptyFilesAndTheParameterHeader) {
  ScopedWorkDir dir;
  RunContext ctx;
  ctx.RESULTS = Matrix(0, 3);
  ctx.HAS_LD = 1;
  ctx.HAS_TEMP = 1;
  ctx.HAS_VERN = 1;
  ctx.PETURBED_PARAMS = {5};
  vemtor::writeResultFiles(ctx);
  for (const char* name : {"Time.txt", "Data.txt", "LD.txt", "Temp.txt", "Vern.txt"})
    EXPECT_EQ(dir.read(name), "") << name;
  EXPECT_EQ(dir.read("ParamVals.txt"), "5.000000\t\n");
}

// Refinement jobs print the preallocated rows that the recorder never wrote.
TEST(ResultFiles, ReservedRowsPrintAsZeros) {
  ScopedWorkDir dir;
  RunContext ctx;
  ctx.TIME_POINTS = table({{0}, {1}});
  ctx.RESULTS = table({{1}, {2}});
  ctx.HAS_LD = 2;
  ctx.LD_CYCLE = Matrix(2, 2);
  vemtor::writeResultFiles(ctx);
  EXPECT_EQ(dir.read("LD.txt"), "0.000000\t0.000000\t\n0.000000\t0.000000\t\n");
}

TEST(ResultFiles, SpellsNonFiniteValues) {
  ScopedWorkDir dir;
  RunContext ctx;
  const double inf = std::numeric_limits<double>::infinity();
  ctx.TIME_POINTS = table({{0}});
  ctx.RESULTS = table({{std::numeric_limits<double>::quiet_NaN(), inf, -inf, -0.0}});
  vemtor::writeResultFiles(ctx);
  EXPECT_EQ(dir.read("Data.txt"), "NaN\tInf\t-Inf\t-0.000000\t\n");
}

// Thousands of rows cross the writer's buffer many times, and rows of hundreds of columns are
// longer than the room the writer keeps for a line; every byte must match printf, in the rows
// of Data.txt and in the column of Time.txt.
TEST(ResultFiles, LargeTablesMatchPrintf) {
  struct Shape {
    std::size_t rows, cols;
  };
  for (const Shape shape : {Shape{5000, 21}, Shape{30, 400}}) {
    ScopedWorkDir dir;
    RunContext ctx;
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> value(-1e4, 1e4);
    std::string expected, expectedTimes;
    ctx.RESULTS = Matrix(shape.rows + 2, shape.cols);  // reserved rows print as zeros
    ctx.TIME_POINTS = Matrix(shape.rows + 3, 1);
    std::vector<double> row(shape.cols);
    for (std::size_t r = 1; r <= shape.rows; ++r) {
      for (std::size_t c = 0; c < shape.cols; ++c) {
        row[c] = value(gen) * std::pow(10.0, static_cast<int>(gen() % 9) - 6);
        if (gen() % 500 == 0) row[c] *= 1e16;  // numbers of twenty digits and more
        char buf[400];
        std::snprintf(buf, sizeof buf, "%f\t", row[c]);
        expected += buf;
      }
      expected += "\n";
      ctx.RESULTS.setRow(r, row);
      const double t = row[0] * 1e3;
      ctx.TIME_POINTS.setRow(r, &t, 1);
      char buf[400];
      std::snprintf(buf, sizeof buf, "%f\n", t);
      expectedTimes += buf;
    }
    expectedTimes += "0.000000\n0.000000\n0.000000\n";
    std::string zeros;
    for (std::size_t c = 0; c < shape.cols; ++c) zeros += "0.000000\t";
    expected += zeros + "\n" + zeros + "\n";
    vemtor::writeResultFiles(ctx);
    EXPECT_EQ(dir.read("Data.txt"), expected) << shape.rows << " x " << shape.cols;
    EXPECT_EQ(dir.read("Time.txt"), expectedTimes) << shape.rows << " rows";
  }
}

TEST(ResultFiles, ReplacesTheFilesOfAnEarlierJob) {
  ScopedWorkDir dir;
  dir.write("Time.txt", "an earlier job's times, much longer than this job's\n");
  RunContext ctx;
  ctx.TIME_POINTS = table({{2}});
  ctx.RESULTS = table({{1}});
  vemtor::writeResultFiles(ctx);
  EXPECT_EQ(dir.read("Time.txt"), "2.000000\n");
}

// A failure on any file of the set leaves no file of the set in place and no temporary file;
// what an earlier job left stays as it was, and the message names the file and the reason.
TEST(ResultFiles, AFailureLeavesNoFileOfTheSetInPlace) {
  struct Case {
    const char* label;
    bool dataIsADirectory;  // otherwise Data.txt runs into the file-size limit
    const char* reason;
  };
  for (const Case& c : {Case{"directory", true, "a directory has that name"},
                        Case{"file-size limit", false, "File too large"}}) {
    SCOPED_TRACE(c.label);
    ScopedWorkDir dir;
    dir.write("Time.txt", "an earlier job's times\n");
    if (c.dataIsADirectory) std::filesystem::create_directory(dir.path() / "Data.txt");
    const std::set<std::string> before = dir.files();
    RunContext ctx = fullJob();
    ctx.RESULTS = Matrix(1000, 3);  // 27 kB of text, more than the limit below
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (!c.dataIsADirectory) {
      rlimit small = old;
      small.rlim_cur = 4096;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    std::string msg;
    try {
      vemtor::writeResultFiles(ctx);
    } catch (const std::runtime_error& e) {
      msg = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(msg, std::string("Cannot write the result file \"Data.txt\": ") + c.reason + ".");
    EXPECT_EQ(dir.files(), before);
    EXPECT_EQ(dir.read("Time.txt"), "an earlier job's times\n");
  }
}

// A link at a result name is replaced by the result; its target is not touched.
TEST(ResultFiles, ALinkAtAResultNameIsReplacedNotFollowed) {
  ScopedWorkDir dir;
  std::filesystem::create_directory(dir.path() / "elsewhere");
  dir.write("elsewhere/data", "someone else's file\n");
  std::filesystem::create_symlink("elsewhere/data", dir.path() / "Data.txt");
  vemtor::writeResultFiles(fullJob());
  EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "Data.txt"));
  EXPECT_EQ(dir.read("Data.txt").substr(0, 9), "1.000000\t");
  EXPECT_EQ(dir.read("elsewhere/data"), "someone else's file\n");
}

// A rename that fails with EIO from its `failFrom`-th call to its `failTo`-th, counting from 1.
struct RenameFault {
  int calls = 0, failFrom = 0, failTo = 0;
  std::string failedFrom, failedTo;
};
RenameFault fault;
int faultyRename(const char* from, const char* to) {
  ++fault.calls;
  if (fault.calls < fault.failFrom || fault.calls > fault.failTo) return std::rename(from, to);
  if (fault.failedFrom.empty()) fault.failedFrom = from, fault.failedTo = to;
  errno = EIO;
  return -1;
}
int noLinks(const char*, const char*) {
  errno = EPERM;
  return -1;
}

// A three-file set commits as one: a failure at any rename leaves every name as it was before,
// byte for byte (an earlier file, a link at the name, or nothing), and no temporary file or
// backup behind; the message names the file and the reason. Run where links can be made and
// where they cannot.
TEST(ResultSet, AFailedRenameLeavesEveryNameAsItWas) {
  const std::vector<const char*> names = {"A.txt", "B.txt", "C.txt"};
  struct Case {
    const char* label;
    std::vector<const char*> earlier;  // names holding an earlier file
    bool linkAtA;                      // A.txt a symbolic link to "target"
  };
  const Case cases[] = {{"no earlier files", {}, false},
                        {"earlier files of every name", {"A.txt", "B.txt", "C.txt"}, false},
                        {"a link at A.txt and an earlier C.txt", {"C.txt"}, true}};
  for (const bool links : {true, false}) {
    for (const Case& c : cases) {
      for (int k = 1;; ++k) {
        ASSERT_LT(k, 10);
        SCOPED_TRACE(std::string(c.label) + (links ? "" : ", no links") + ", rename " +
                     std::to_string(k) + " fails");
        ScopedWorkDir dir;
        for (const char* name : c.earlier) dir.write(name, std::string("earlier ") + name);
        if (c.linkAtA) {
          dir.write("target", "someone else's file\n");
          std::filesystem::create_symlink("target", dir.path() / "A.txt");
        }
        const std::set<std::string> before = dir.files();
        fault = {0, k, k, "", ""};
        std::string msg;
        try {
          vemtor::ResultSet set(faultyRename, links ? vemtor::ResultSet::linkNoFollow : noLinks);
          for (const char* name : names) {
            vemtor::ResultFile& f = set.add(name);
            f.text(std::string("new ") + name);
            f.close();
          }
          set.commit();
        } catch (const std::runtime_error& e) {
          msg = e.what();
        }
        if (fault.failedFrom.empty()) {  // fewer renames than k: the set is in place
          EXPECT_EQ(msg, "");
          std::set<std::string> after = before;
          after.insert(names.begin(), names.end());
          EXPECT_EQ(dir.files(), after);
          for (const char* name : names) EXPECT_EQ(dir.read(name), std::string("new ") + name);
          break;
        }
        // The file of the set that the failed rename was to put in place or keep.
        const std::string failed = std::ranges::find(names, fault.failedTo) != names.end()
                                       ? fault.failedTo
                                       : fault.failedFrom;
        EXPECT_NE(msg.find("\"" + failed + "\""), std::string::npos) << msg;
        EXPECT_NE(msg.find(std::strerror(EIO)), std::string::npos) << msg;
        EXPECT_EQ(dir.files(), before);
        for (const char* name : c.earlier)
          EXPECT_EQ(dir.read(name), std::string("earlier ") + name);
        if (c.linkAtA) {
          EXPECT_EQ(std::filesystem::read_symlink(dir.path() / "A.txt"), "target");
          EXPECT_EQ(dir.read("target"), "someone else's file\n");
        }
      }
    }
  }
}

// When the earlier file cannot be put back either, the message says where it is kept.
TEST(ResultSet, AnEarlierFileThatCannotBePutBackIsNamed) {
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "links" : "no links");
    ScopedWorkDir dir;
    dir.write("A.txt", "earlier A\n");
    fault = {0, 2, 1000, "", ""};  // from the second rename on, every rename fails
    std::string msg;
    try {
      vemtor::ResultSet set(faultyRename, links ? vemtor::ResultSet::linkNoFollow : noLinks);
      for (const char* name : {"A.txt", "B.txt"}) set.add(name).close();
      set.commit();
    } catch (const std::runtime_error& e) {
      msg = e.what();
    }
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(
        msg, kept,
        std::regex(
            "The earlier file \"A.txt\" could not be put back: " + std::string(std::strerror(EIO)) +
            "; it is kept as \"(A\\.txt\\.[a-z0-9]+\\.bak)\"\\.$")))
        << msg;
    EXPECT_EQ(dir.read(kept[1]), "earlier A\n");
  }
}

// In a directory with the sticky bit, only the owner of a file or of the directory (or root)
// may replace it: a set fails there as its rename would, without a backup it could not remove.
TEST(ResultSet, AStickyDirectoryForbidsAnotherUsersFile) {
  struct stat dir {
  }, file{};
  const struct {
    mode_t dirMode;
    uid_t dirOwner, fileOwner, user;
    bool forbids;
  } cases[] = {
      {S_IFDIR | 01777, 0, 1000, 1001, true},      // /tmp-like, another user's file
      {S_IFDIR | 01777, 0, 1001, 1001, false},     // the user's own file
      {S_IFDIR | 01777, 1001, 1000, 1001, false},  // the user's own directory
      {S_IFDIR | 01777, 0, 1000, 0, false},        // root
      {S_IFDIR | 00777, 0, 1000, 1001, false},     // no sticky bit
  };
  for (const auto& c : cases) {
    dir.st_mode = c.dirMode;
    dir.st_uid = c.dirOwner;
    file.st_uid = c.fileOwner;
    EXPECT_EQ(vemtor::ResultSet::stickyForbids(dir, file, c.user), c.forbids)
        << std::oct << c.dirMode << std::dec << " " << c.dirOwner << " " << c.fileOwner << " "
        << c.user;
  }
}

}  // namespace
