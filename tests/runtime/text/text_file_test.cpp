/*
 * Checks reading, writing, probing and deleting files by relative name, each test inside its own
 * temporary working directory. The directory object has to come first in a test, since the names
 * resolve against the current directory it sets. Failures arrive as exceptions whose whole message
 * is compared, so the wording that names the file and the system's reason is fixed here too.
 */
#include "runtime/text/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/scoped_work_dir.h"

namespace {

using testing_support::ScopedWorkDir;

// Turns the outcome into a string, so that an action that fails to throw shows up as "no error" in
// the comparison. Exceptions other than runtime_error pass through to the test framework.
std::string errorOf(auto&& action) {
  try {
    action();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

TEST(TextFile, ReadsLinesByteForByteWithTheirTerminators) {
  ScopedWorkDir dir;
  dir.write("Vern.txt", "a\r\n%s \\n\n\nold\rmac\nlast");
  rt::InputFile f("Vern.txt", rt::ByteOrderMark::Keep);
  std::vector<std::string> lines;
  while (auto line = f.readLine()) lines.push_back(*line);
  // Only a line feed ends a line here: the lone \r stays inside "old\rmac\n", unlike in
  // TextCursor::takeLine().
  EXPECT_EQ(lines, (std::vector<std::string>{"a\r\n", "%s \\n\n", "\n", "old\rmac\n", "last"}));
  EXPECT_TRUE(f.atEnd());
}

TEST(TextFile, ByteOrderMarkIsSkippedUnlessTheFileIsKeptByteForByte) {
  ScopedWorkDir dir;
  // The literal is split because a hex escape takes in all hex digits that follow, and the 0 of
  // "0.5" would join \xBF.
  dir.write("Time.txt",
            "\xEF\xBB\xBF"
            "0.5\n1\n");
  rt::InputFile numbers("Time.txt");
  EXPECT_EQ(numbers.scanReals(), (std::vector<double>{0.5, 1}));
  rt::InputFile kept("Time.txt", rt::ByteOrderMark::Keep);
  EXPECT_EQ(kept.readLine(),
            "\xEF\xBB\xBF"
            "0.5\n");
  dir.write("Short.txt", "\xEF\xBB");  // only a whole mark is skipped
  rt::InputFile part("Short.txt");
  EXPECT_EQ(part.readLine(), "\xEF\xBB");
}

TEST(TextFile, EmptyFileHasNoLine) {
  ScopedWorkDir dir;
  dir.write("e.txt", "");
  rt::InputFile f("e.txt");
  EXPECT_TRUE(f.atEnd());
  EXPECT_FALSE(f.readLine());
}

TEST(TextFile, ExistsAndDelete) {
  ScopedWorkDir dir;
  EXPECT_FALSE(rt::fileExists("x.txt"));
  dir.write("x.txt", "1");
  EXPECT_TRUE(rt::fileExists("x.txt"));
  rt::deleteFile("x.txt");
  EXPECT_FALSE(dir.exists("x.txt"));
}

TEST(TextFile, ErrorsNameTheFileAndTheReason) {
  ScopedWorkDir dir;
  EXPECT_EQ(errorOf([] { rt::InputFile f("Params.txt"); }),
            "Cannot open \"Params.txt\": No such file or directory.");
  EXPECT_EQ(errorOf([] { rt::deleteFile("gone.txt"); }),
            "Cannot delete \"gone.txt\": No such file or directory.");
  mkdir("LD.txt", 0700);
  // Existence says nothing about readability: a directory counts too.
  EXPECT_TRUE(rt::fileExists("LD.txt"));
  EXPECT_EQ(errorOf([] { rt::InputFile f("LD.txt"); }), "Cannot read \"LD.txt\": Is a directory.");
  EXPECT_EQ(errorOf([] { rt::OutputFile f("LD.txt"); }),
            "Cannot create \"LD.txt\": Is a directory.");
  mkfifo("Temp.txt", 0600);  // would block a reader for ever
  EXPECT_EQ(errorOf([] { rt::InputFile f("Temp.txt"); }),
            "Cannot read \"Temp.txt\": it is not a regular file.");
}

TEST(TextFile, OutputFileReplacesContent) {
  ScopedWorkDir dir;
  dir.write("out.txt", "old content that is longer");
  {
    rt::OutputFile f("out.txt");
    f.write("new\n");
    f.write("100%");
    f.close();
  }
  EXPECT_EQ(dir.read("out.txt"), "new\n100%");
}

TEST(TextFile, WriteErrorOnAFullDeviceIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::string msg = errorOf([] {
    rt::OutputFile f("/dev/full");
    f.write("x");
    // The refusal may surface only when buffered data goes out, so close() belongs inside the
    // checked action.
    f.close();
  });
  EXPECT_EQ(msg, "Cannot write \"/dev/full\": No space left on device.");
}

TEST(TextFile, QuoteTextHidesControlCharactersAndCuts) {
  EXPECT_EQ(rt::quoteText("a\tb"), "\"a?b\"");
  // The limit counts kept characters; the dots come on top.
  EXPECT_EQ(rt::quoteText("abcdef", 3), "\"abc...\"");
}

}  // namespace
