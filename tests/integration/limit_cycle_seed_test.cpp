/*
 * Checks how seed times and states are read from text files, how rows of equal time are merged and
 * how the mesh point limit is parsed. The file tests write a temporary file through a shared
 * fixture and pass its path straight to a reader, while the other tests work on values in memory.
 * Bad input has to end in a runtime_error whose text lets the user find the fault.
 */
#include "integration/limit_cycle_seed.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace vemtor {
namespace {

class SeedFile : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(path_); }
  // Each call overwrites the same file, named after the process id, so a test must read one
  // content before it writes the next. Binary mode keeps carriage returns as given.
  const std::string& write(const std::string& content) {
    path_ = (std::filesystem::temp_directory_path() /
             ("vemtor-seed-" + std::to_string(getpid()) + ".txt"))
                .string();
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the path is returned.
    std::ofstream(path_, std::ios::binary) << content;
    return path_;
  }
  std::string path_;
};

TEST_F(SeedFile, StateGroupsFollowTheCountOfNumbersNotTheLines) {
  // Six numbers on unevenly filled lines give three groups of 2; blank lines and tabs merely
  // separate.
  const auto y = readSeedStates(write("1 2 3\n4\n\n5\t6\t\n  \n"), 2);
  EXPECT_EQ(y, (std::vector<std::vector<double>>{{1, 2}, {3, 4}, {5, 6}}));
  EXPECT_TRUE(readSeedStates(write(""), 21).empty());
  EXPECT_EQ(readSeedTimes(write("0.000000\n0.5\r\n1e1\n")), (std::vector<double>{0, 0.5, 10}));
}

TEST_F(SeedFile, AShortLastGroupOrATextNamesTheFile) {
  struct Case {
    std::string content, message;
  };
  // In the first case five numbers in groups of 2 leave 1 over after 2 full rows.
  const Case cases[] = {
      {"1 2 3\n4 5\n",
       "it ends with a row of 1 number after 2 full rows; every row of the seed "
       "needs 2"},
      {"1\n", "it ends with a row of 1 number after 0 full rows"},
      {"1 2\n3 x\n", "line 2: \"x\" is not a number"},
  };
  for (const Case& c : cases) {
    const std::string& name = write(c.content);
    try {
      readSeedStates(name, 2);
      ADD_FAILURE() << "no error for " << c.content;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(readSeedTimes(write("0\n1\nend\n")), std::runtime_error);
}

TEST_F(SeedFile, ByteOrderMarkAndLoneCarriageReturnsAreReadLikeAnyFile) {
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_EQ(readSeedTimes(write(bom + "0.000000\r0.5\r")), (std::vector<double>{0, 0.5}));
  EXPECT_EQ(readSeedStates(write(bom + "1\t2\t\r3\t4\t\r"), 2),
            (std::vector<std::vector<double>>{{1, 2}, {3, 4}}));
  try {
    readSeedTimes(write("0\r12\r1e999999\r"));
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("line 3: the number \"1e999999\" is beyond the range"),
              std::string::npos)
        << e.what();
  }
}

// Runs of equal times become one row, the last of the run; times that fall are left for the
// solver to reject.
TEST(MergeRepeatedTimes, KeepsTheLastRowOfEachRunOfEqualTimes) {
  const LimitCycleSeed seed{{0, 1, 1, 1, 2, 1.5, 1.5, 3}, {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}}};
  const LimitCycleSeed merged = mergeRepeatedTimes(seed);
  EXPECT_EQ(merged.t, (std::vector<double>{0, 1, 2, 1.5, 3}));
  EXPECT_EQ(merged.y, (std::vector<std::vector<double>>{{0}, {3}, {4}, {6}, {7}}));
}

TEST(MeshPointLimit, ReadsWholeNumbersOfAtLeastTwo) {
  EXPECT_EQ(meshPointLimit("5000"), 5000u);
  EXPECT_EQ(meshPointLimit(" 2 "), 2u);
  EXPECT_EQ(meshPointLimit("1e3"), 1000u);
  EXPECT_EQ(meshPointLimit("1e9"), kMaxMeshPoints);
  // Too large even for a double, yet capped like 1e9 and not rejected.
  EXPECT_EQ(meshPointLimit("1e999"), kMaxMeshPoints);
  for (const char* bad : {"", "many", "1", "0", "-5", "500.5", "nan", "12 13"}) {
    try {
      meshPointLimit(bad);
      ADD_FAILURE() << "accepted \"" << bad << "\"";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("NMax \"" + std::string(bad) + "\""), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace vemtor
