/*
 * Each test writes input files into a fresh directory, runs readModelData for the model "m" and
 * checks the returned states, the fields set in RunContext and the files left behind. The cases
 * together fix the reading order: "m.ops", "Params.txt", "States.txt", "LD.txt", "Temp.txt",
 * "Vern.txt". Apart from "m.ops", which stays, a file is deleted once it has been read, so the
 * files left after an error show how far the reading got. Since a successful read consumes its
 * input, table-driven tests build a new directory and context for each case.
 */
#include "input/model_data.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scoped_work_dir.h"

namespace {

using testing_support::ScopedWorkDir;
using vemtor::RunContext;

// A directory with the three required files.
struct ModelDir : ScopedWorkDir {
  // Numbers are taken across line breaks, so the two lines of "States.txt" hold three states.
  // Tests that need other content overwrite one of these files before the read.
  ModelDir() {
    write("m.ops", "1\n2\n21\n");
    write("Params.txt", "0.5\n1e-3\n-2\n");
    write("States.txt", "0.1 0.2\n0.3\n");
  }
};

// Rows and columns of the Matrix count from 1, so the loop runs up to and including rows(). A
// matrix without rows gives an empty vector, which the empty light schedules rely on.
std::vector<double> column(const vemtor::Matrix& m, std::size_t c) {
  std::vector<double> out;
  for (std::size_t r = 1; r <= m.rows(); ++r) out.push_back(m.at(r, c));
  return out;
}

// Returns a marker text when nothing is thrown, so that the caller's comparison fails and prints
// it beside the expected message. Exceptions of another type are not caught here and fail the test
// themselves.
std::string errorOf(RunContext& ctx) {
  try {
    vemtor::readModelData(ctx, "m");
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

TEST(ModelData, RequiredFilesAreReadAndTheConsumableOnesDeleted) {
  ModelDir dir;
  RunContext ctx;
  const std::vector<double> states = vemtor::readModelData(ctx, "m");
  EXPECT_EQ(ctx.OPREQUIRED, (std::vector<int>{1, 2, 21}));
  EXPECT_EQ(ctx.PARAM_VALS, (std::vector<double>{0.5, 1e-3, -2}));
  EXPECT_EQ(states, (std::vector<double>{0.1, 0.2, 0.3}));
  // 0 stands for an absent file here, but a schedule with a time column only gives 0 as well.
  EXPECT_EQ(ctx.HAS_LD, 0);
  EXPECT_EQ(ctx.HAS_TEMP, 0);
  EXPECT_EQ(ctx.HAS_VERN, 0);
  EXPECT_EQ(dir.files(), (std::set<std::string>{"m.ops"}));
}

// HAS_LD is the number of columns less one: "0 1 0.5" has three columns and gives 2, a lone time
// column gives 0, and a file without rows gives -1.
TEST(ModelData, LightScheduleLayouts) {
  struct Case {
    std::string text;
    double HAS_LD;
    std::vector<double> times;
  };
  // The byte-order mark sits in a literal of its own because a hex escape takes in every hex digit
  // after it: written together, "\xBF" and the "0" of "0 1" would become one escape.
  const Case cases[] = {
      {"0\t1\n12\t0\n", 1, {0, 12}},
      {"time light\n0 1\n\n12 0\r\n", 1, {0, 12}},  // header and blank lines add no row
      {"0 1 0.5 # first\n6 0 0.25\n", 2, {0, 6}},   // a row stops at the first word
      {"0\n24\n", 0, {0, 24}},                      // time column only
      {"", -1, {}},
      {"\n\n  \n", -1, {}},
      {"last 5\n0 1", 1, {0}},                    // last line without terminator
      {"0 1\r12 0\r24 1\r", 1, {0, 12, 24}},      // lone carriage returns end lines
      {"0 1\r\r\n12 0\n\r24 1", 1, {0, 12, 24}},  // and may mix with the other ends
      {"\xEF\xBB\xBF"
       "0 1\n12 0\n",
       1,
       {0, 12}},                                      // a byte-order mark is not a word
      {"0 1\n0 0\n12 1\n12 0\n", 1, {0, 0, 12, 12}},  // times may repeat
      {"0 1\n1e-400 0\n", 1, {0, 0}},                 // too small to hold: 0
  };
  for (const Case& c : cases) {
    ModelDir dir;
    dir.write("LD.txt", c.text);
    RunContext ctx;
    vemtor::readModelData(ctx, "m");
    EXPECT_EQ(ctx.HAS_LD, c.HAS_LD) << c.text;
    EXPECT_EQ(column(ctx.LD_DEF, 1), c.times) << c.text;
    EXPECT_FALSE(dir.exists("LD.txt"));
  }
}

TEST(ModelData, LightRowsOfDifferentLengthNameTheLineAndKeepTheFile) {
  ModelDir dir;
  dir.write("LD.txt", "0 1\n12 0\nrem\n24 1 1\n");
  dir.write("Temp.txt", "0 20\n");
  RunContext ctx;
  EXPECT_EQ(errorOf(ctx),
            "Cannot read \"LD.txt\", line 4: a row of 3 values where the rows before have 2.");
  EXPECT_EQ(dir.files(), (std::set<std::string>{"m.ops", "LD.txt", "Temp.txt"}));
}

// Both files get the same text because they follow the same rule: the first text that is not a
// number ends the list without an error. In "1 2 three 4" the 4 is therefore never reached, and a
// leading "# values" leaves the list empty. The files are deleted even though part of their text
// was not used.
TEST(ModelData, ParamsAndStatesEndAtTheFirstTextThatIsNotANumber) {
  struct Case {
    std::string text;
    std::vector<double> numbers;
  };
  const Case cases[] = {
      {"1\n2\nend of parameters\n", {1, 2}},
      {"1 2 three 4\n", {1, 2}},
      {"0.1 0x2\n", {0.1, 0}},      // "0x2" is the number 0 and the text "x2"
      {"1 2 inf 1e999\n", {1, 2}},  // "inf" is a word, so the overflow is never read
      {"\xEF\xBB\xBF"
       "1\r2\r",
       {1, 2}},
      {"# values\n1\n", {}},
  };
  for (const Case& c : cases) {
    ModelDir dir;
    dir.write("Params.txt", c.text);
    dir.write("States.txt", c.text);
    RunContext ctx;
    const std::vector<double> states = vemtor::readModelData(ctx, "m");
    EXPECT_EQ(ctx.PARAM_VALS, c.numbers) << c.text;
    EXPECT_EQ(states, c.numbers) << c.text;
    EXPECT_EQ(dir.files(), (std::set<std::string>{"m.ops"}));
  }
}

// Vern lines are kept as raw bytes, so the mark remains the start of the first line, while in the
// number files it must not hide the first number.
TEST(ModelData, ByteOrderMarkIsSkippedInNumberFilesAndKeptInVern) {
  const std::string bom = "\xEF\xBB\xBF";
  ModelDir dir;
  dir.write("m.ops", bom + "1\n2\n");
  dir.write("Params.txt", bom + "0.5\n");
  dir.write("States.txt", bom + "0.1\n");
  dir.write("LD.txt", bom + "0 1\n12 0\n");
  dir.write("Temp.txt", bom + "0 20\n");
  dir.write("Vern.txt", bom + "v1\n");
  RunContext ctx;
  const std::vector<double> states = vemtor::readModelData(ctx, "m");
  EXPECT_EQ(ctx.OPREQUIRED, (std::vector<int>{1, 2}));
  EXPECT_EQ(ctx.PARAM_VALS, (std::vector<double>{0.5}));
  EXPECT_EQ(states, (std::vector<double>{0.1}));
  EXPECT_EQ(column(ctx.LD_DEF, 1), (std::vector<double>{0, 12}));
  EXPECT_EQ(column(ctx.TEMP_DEF, 2), (std::vector<double>{20}));
  EXPECT_EQ(ctx.VERN_VALS, (std::vector<std::string>{bom + "v1\n"}));
}

TEST(ModelData, ScheduleTimesThatDecreaseNameFileLineAndTimes) {
  struct Case {
    std::string file, text, message;
  };
  const Case cases[] = {
      {"LD.txt", "0 1\nlight off\n12 0\n6 1\n",
       "Cannot read \"LD.txt\", line 4: the time 6 comes before the time 12 of line 3; the "
       "times of a schedule must not decrease."},
      {"LD.txt", "0 1\r24 0\r-0.5 1\r",
       "Cannot read \"LD.txt\", line 3: the time -0.5 comes before the time 24 of line 2; the "
       "times of a schedule must not decrease."},
      {"Temp.txt", "0 20 12 25\n\n11.5 20\n",
       "Cannot read \"Temp.txt\", line 3: the time 11.5 comes before the time 12 of line 1; "
       "the times of a schedule must not decrease."},
  };
  for (const Case& c : cases) {
    ModelDir dir;
    dir.write(c.file, c.text);
    RunContext ctx;
    EXPECT_EQ(errorOf(ctx), c.message);
    EXPECT_TRUE(dir.exists(c.file));
  }
}

// Temperatures are paired by their order in the file, not by line: 6 ends the first line and takes
// the 25 of the next as its value.
TEST(ModelData, TemperaturePairsAcrossLineBreaks) {
  ModelDir dir;
  dir.write("Temp.txt", "0 20 6\n25\n");
  RunContext ctx;
  vemtor::readModelData(ctx, "m");
  EXPECT_EQ(ctx.HAS_TEMP, 1);
  ASSERT_EQ(ctx.TEMP_DEF.rows(), 2u);
  EXPECT_EQ(ctx.TEMP_DEF.row(1), (std::vector<double>{0, 20}));
  EXPECT_EQ(ctx.TEMP_DEF.row(2), (std::vector<double>{6, 25}));
  EXPECT_FALSE(dir.exists("Temp.txt"));
}

// HAS_TEMP is 1 as soon as the file exists, even when it holds nothing, so it does not promise a
// row. Nor does a row promise a second column, as the single number shows.
TEST(ModelData, TemperatureEdgeLayouts) {
  {
    ModelDir dir;
    dir.write("Temp.txt", "");
    RunContext ctx;
    vemtor::readModelData(ctx, "m");
    EXPECT_EQ(ctx.HAS_TEMP, 1);
    EXPECT_TRUE(ctx.TEMP_DEF.empty());
  }
  {
    ModelDir dir;
    dir.write("Temp.txt", " 21\n");  // a single number: one row of one column
    RunContext ctx;
    vemtor::readModelData(ctx, "m");
    EXPECT_EQ(ctx.TEMP_DEF.rows(), 1u);
    EXPECT_EQ(ctx.TEMP_DEF.cols(), 1u);
  }
}

TEST(ModelData, BadTemperatureFilesNameTheLineAndStay) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"0 20\n6 25\n12\n",
       "Cannot read \"Temp.txt\", line 3: a row of 1 value where the rows before have 2."},
      {"0 20\n6 warm\n", "Cannot read \"Temp.txt\", line 2: \"warm\" is not a number."},
  };
  for (const Case& c : cases) {
    ModelDir dir;
    dir.write("Temp.txt", c.text);
    dir.write("Vern.txt", "v\n");
    RunContext ctx;
    EXPECT_EQ(errorOf(ctx), c.message);
    EXPECT_EQ(dir.files(), (std::set<std::string>{"m.ops", "Temp.txt", "Vern.txt"}));
  }
}

// The text is cut after each line feed and the terminator stays with its line, so joining the
// lines gives the file back. "\\n" in the source is a backslash and an n in the file, so it cuts
// nothing.
TEST(ModelData, VernLinesAreKeptByteForByte) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a b\r\nc\r\n", {"a b\r\n", "c\r\n"}},
      {"100% \\n\n\nend", {"100% \\n\n", "\n", "end"}},
  };
  for (const Case& c : cases) {
    ModelDir dir;
    dir.write("Vern.txt", c.text);
    RunContext ctx;
    vemtor::readModelData(ctx, "m");
    EXPECT_EQ(ctx.HAS_VERN, 1);
    EXPECT_EQ(ctx.VERN_VALS, c.lines);
    EXPECT_FALSE(dir.exists("Vern.txt"));
  }
}

TEST(ModelData, FailuresNameTheFileAndLeaveItAndTheLaterOnes) {
  struct Case {
    std::string file;  // rewritten ("" = removed)
    // An empty string removes the file, so this table cannot hold a case for a file that exists
    // but is empty.
    std::string content;
    std::string message;
    std::set<std::string> left;
  };
  // In "m.ops" the whole number 2 is taken from "2.5" and the next one is then expected at ".5".
  // Numbers too large to hold are errors that name their line, unlike 1e-400 in the light
  // schedule, which becomes 0.
  const Case cases[] = {
      {"m.ops", "", "File not found.", {"Params.txt", "States.txt"}},
      {"m.ops",
       "1\n2.5\n",
       "Cannot read \"m.ops\", line 2: the record \"2.5\" does not fit the layout \"%d\" (a whole "
       "number was expected at \".5\").",
       {"m.ops", "Params.txt", "States.txt"}},
      {"Params.txt",
       "",
       "Cannot open \"Params.txt\": No such file or directory.",
       {"m.ops", "States.txt"}},
      {"Params.txt",
       "1\n2\n3e999999\n",
       "Cannot read \"Params.txt\", line 3: the number \"3e999999\" is beyond the range of "
       "numbers (about 1.8e308 in size).",
       {"m.ops", "Params.txt", "States.txt"}},
      {"States.txt", "", "Cannot open \"States.txt\": No such file or directory.", {"m.ops"}},
      {"States.txt",
       "0.1\r-1e400000\r",  // lines end at a lone carriage return
       "Cannot read \"States.txt\", line 2: the number \"-1e400000\" is beyond the range of "
       "numbers (about 1.8e308 in size).",
       {"m.ops", "States.txt"}},
      {"LD.txt",
       "0 1\n12 0\n1e999 1\n",
       "Cannot read \"LD.txt\", line 3: the number \"1e999\" is beyond the range of numbers "
       "(about 1.8e308 in size).",
       {"m.ops", "LD.txt"}},
  };
  for (const Case& c : cases) {
    ModelDir dir;
    if (c.content.empty() && c.file != "m.ops") std::filesystem::remove(dir.path() / c.file);
    else if (c.content.empty()) std::filesystem::remove(dir.path() / "m.ops");
    else dir.write(c.file, c.content);
    RunContext ctx;
    EXPECT_EQ(errorOf(ctx), c.message);
    EXPECT_EQ(dir.files(), c.left) << c.message;
  }
}

}  // namespace
