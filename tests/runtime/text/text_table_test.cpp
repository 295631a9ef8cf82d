/*
 * Checks a reader that applies a scanf-like layout again and again to a text and collects each
 * stored conversion in a column of its own: integers, reals or texts. With Misfit::SkipLine a line
 * that does not fit is dropped, and with Misfit::Fail it raises an error giving source, line,
 * record, layout and the place of the failure. An optional SameLineCharacter ties the final
 * character to the line of the field before it. Most tests pass the text directly; the
 * file-reading entry point is checked for a missing and an empty file.
 */
#include "runtime/text/text_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/scoped_work_dir.h"

namespace {

using rt::Misfit;
using rt::scanTextTable;
using Strings = std::vector<std::string>;

// The first conversion takes the key up to "=", the starred one drops the "=" without storing it,
// and the last takes the rest of the line, so there are two columns, not three.
const char* const kSettings = "%[^=]%*c%[^\n]";

TEST(TextTable, SettingsLayoutSplitsAtTheFirstEquals) {
  const rt::TextTable t =
      scanTextTable("solver=ode45\nenvFile=a=b\r\n\n  relt=1e-6\nno equals here\n=x\nkey=\nlast=1",
                    kSettings, Misfit::SkipLine, "Settings.txt");
  ASSERT_EQ(t.columns.size(), 2u);
  EXPECT_EQ(t.columns[0].texts, (Strings{"solver", "envFile", "relt", "", "key", "last"}));
  EXPECT_EQ(t.columns[1].texts, (Strings{"ode45", "a=b", "1e-6", "x", "", "1"}));
  EXPECT_EQ(t.recordLines, (std::vector<std::size_t>{1, 2, 4, 6, 7, 8}));
}

TEST(TextTable, LoneCarriageReturnsEndRecordsAndLines) {
  const rt::TextTable t = scanTextTable("solver=ode45\rrelt=1e-6\r\rno equals\rabst=1\r", kSettings,
                                        Misfit::SkipLine, "Settings.txt");
  EXPECT_EQ(t.columns[0].texts, (Strings{"solver", "relt", "abst"}));
  EXPECT_EQ(t.columns[1].texts, (Strings{"ode45", "1e-6", "1"}));
  EXPECT_EQ(t.recordLines, (std::vector<std::size_t>{1, 2, 5}));
  try {
    scanTextTable("3 48 0 a\r3 x 0 a\r", "%d %f %f %c", Misfit::Fail, "m.stpt");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot read \"m.stpt\", line 2: the record \"3 x 0 a\" does not fit the layout "
              "\"%d %f %f %c\" (a number was expected at \"x 0 a\").");
  }
}

TEST(TextTable, ANumberBeyondTheRangeNamesFileAndLine) {
  try {
    scanTextTable("12 24 36 0.5 f\n3 0 1e400 2 a\n", "%d %f %f %f %c", Misfit::Fail, "m.pmpt");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot read \"m.pmpt\", line 2: the number \"1e400\" is beyond the range of "
              "numbers (about 1.8e308 in size).");
  }
}

TEST(TextTable, ByteOrderMarkIsSkipped) {
  const rt::TextTable t =
      scanTextTable("\xEF\xBB\xBFsolver=ode45\n", kSettings, Misfit::SkipLine, "Settings.txt");
  EXPECT_EQ(t.columns[0].texts, (Strings{"solver"}));
}

TEST(TextTable, IntegersOfAWholeFile) {
  const rt::TextTable t = scanTextTable("1\n2 3\r\n\n 75\n", "%d", Misfit::Fail, "m.ops");
  // Records follow the layout, not the lines: "2 3" gives two records, and the empty line none.
  EXPECT_EQ(t.columns[0].integers, (std::vector<long long>{1, 2, 3, 75}));
}

TEST(TextTable, RecordsWithBlanksAndCharacters) {
  // A blank in the layout matches any run of white space. The one before "%c" matters most, since
  // "%c" by itself would take a space as the character.
  const rt::TextTable t = scanTextTable("12 24 36 0.5 f\n3\t1e1 2e1 -1   a\n", "%d %f %f %f %c",
                                        Misfit::Fail, "m.pmpt");
  ASSERT_EQ(t.records(), 2u);
  EXPECT_EQ(t.columns[0].integers, (std::vector<long long>{12, 3}));
  EXPECT_EQ(t.columns[1].reals, (std::vector<double>{24, 10}));
  EXPECT_EQ(t.columns[2].reals, (std::vector<double>{36, 20}));
  EXPECT_EQ(t.columns[3].reals, (std::vector<double>{0.5, -1}));
  EXPECT_EQ(t.columns[4].texts, (Strings{"f", "a"}));
}

TEST(TextTable, RecordsThatDoNotFitNameFileLineAndRecord) {
  struct Case {
    std::string text;
    std::string message;
  };
  // The record is quoted from its own start, the place of failure from the field that did not fit.
  // In "3.5 48 0 a" the 3 may not pass as the whole number with ".5" left for the next "%f", which
  // would shift every later field by one.
  const Case cases[] = {
      {"3 48 0 a\n3 x 0 a\n",
       "Cannot read \"m.stpt\", line 2: the record \"3 x 0 a\" does not fit the layout "
       "\"%d %f %f %c\" (a number was expected at \"x 0 a\")."},
      {"3 48 0 a\n3 50 1\n",
       "Cannot read \"m.stpt\", line 2: the record \"3 50 1\" does not fit the layout "
       "\"%d %f %f %c\" (the file ends inside the record)."},
      {"3.5 48 0 a\n",
       "Cannot read \"m.stpt\", line 1: the record \"3.5 48 0 a\" does not fit the layout "
       "\"%d %f %f %c\" (a whole number was expected at \".5 48 0 a\")."},
      {"3 48 0 add\n",  // the rest of a word becomes a record of its own
       "Cannot read \"m.stpt\", line 1: the record \"dd\" does not fit the layout "
       "\"%d %f %f %c\" (a whole number was expected at \"dd\")."},
  };
  for (const Case& c : cases) {
    try {
      scanTextTable(c.text, "%d %f %f %c", Misfit::Fail, "m.stpt");
      // Not fatal, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Perturbation records end with a type letter that must be on the line of the size.
const rt::SameLineCharacter kTypeLetter{"type letter"};
const char* const kPmpt = "%d %f %f %f %c";
const char* const kStpt = "%d %f %f %c";

TEST(TextTable, ACharacterOnTheSameLineKeepsItsMeaning) {
  struct Case {
    std::string text;
    const char* format;
    Strings types;
  };
  // Blanks and tabs may stand before the character, and it need not be a letter: "1" is accepted.
  // Checking which types are meaningful is left to the caller.
  const Case cases[] = {
      {"12 24 36 0.5 f\n3 0 10 2 a\n", kPmpt, {"f", "a"}},
      {"12 24 36 0.5 \t  F\n7 1 2 3\tA", kPmpt, {"F", "A"}},
      {"12 24 36 0.5 x\r\n12 24 36 0.5 1\r\n", kPmpt, {"x", "1"}},
      {"3 48 0 a\r3 24 1 p\r", kStpt, {"a", "p"}},
      {"3\n48 0 a\n", kStpt, {"a"}},  // only the type letter is bound to its line
  };
  for (const Case& c : cases) {
    const rt::TextTable t = scanTextTable(c.text, c.format, Misfit::Fail, "m", kTypeLetter);
    // "%c" is the last conversion in both layouts, so back() is the type column.
    EXPECT_EQ(t.columns.back().texts, c.types) << c.text;
  }
  // Without the option the blank in front of "%c" crosses line ends, as every blank does.
  EXPECT_EQ(scanTextTable("3 24 0\n15 48 1 a\n", kStpt, Misfit::Fail, "m").records(), 2u);
}

// Without the option, "3 24 0\n15 48 1 a" would read without complaint: the 1 of 15 becomes the
// first type, and "5 48 1 a" the second record.
TEST(TextTable, ACharacterOnTheNextLineIsAMissingTypeLetter) {
  struct Case {
    std::string text;
    const char* format;
    std::string message;
  };
  // What follows the blanks decides the message. If more text comes on a later line, the type
  // letter is missing; if only white space is left, the file ends inside the record. The tab in
  // the third case is quoted as "?", as quoteText does with control characters.
  const Case cases[] = {
      {"13 24 36 0.5\n12 24 36 0.5 f\n", kPmpt,
       "Cannot read \"m\", line 1: the record \"13 24 36 0.5\" does not fit the layout "
       "\"%d %f %f %f %c\" (the type letter is missing at the end of the line)."},
      {"3 24 0\n15 48 1 a\n", kStpt,
       "Cannot read \"m\", line 1: the record \"3 24 0\" does not fit the layout "
       "\"%d %f %f %c\" (the type letter is missing at the end of the line)."},
      {"3 48 0 a\r\n3 24 0 \t\r\n\r\n15 48 1 a\r\n", kStpt,
       "Cannot read \"m\", line 2: the record \"3 24 0 ?\" does not fit the layout "
       "\"%d %f %f %c\" (the type letter is missing at the end of the line)."},
      {"3 48 0 a\r3 24 0\r15 48 1 a\r", kStpt,
       "Cannot read \"m\", line 2: the record \"3 24 0\" does not fit the layout "
       "\"%d %f %f %c\" (the type letter is missing at the end of the line)."},
      // A last record without its type fails as before.
      {"3 48 0 a\n3 50 1\n", kStpt,
       "Cannot read \"m\", line 2: the record \"3 50 1\" does not fit the layout "
       "\"%d %f %f %c\" (the file ends inside the record)."},
      {"12 24 36 0.5 f\r\n13 24 36 0.5 \r\n\r\n", kPmpt,
       "Cannot read \"m\", line 2: the record \"13 24 36 0.5 \" does not fit the layout "
       "\"%d %f %f %f %c\" (the file ends inside the record)."},
      {"3 50 1", kStpt,
       "Cannot read \"m\", line 1: the record \"3 50 1\" does not fit the layout "
       "\"%d %f %f %c\" (the file ends inside the record)."},
  };
  for (const Case& c : cases) {
    try {
      scanTextTable(c.text, c.format, Misfit::Fail, "m", kTypeLetter);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(TextTable, MissingFileIsFileNotFound) {
  testing_support::ScopedWorkDir dir;
  try {
    rt::readTextTable("Settings.txt", kSettings, Misfit::SkipLine);
    FAIL();
  } catch (const std::runtime_error& e) {
    // This message carries no file name, unlike the one from opening an InputFile.
    EXPECT_STREQ(e.what(), "File not found.");
  }
  dir.write("Settings.txt", "");
  // An empty file is no error, even though it holds no record.
  EXPECT_EQ(rt::readTextTable("Settings.txt", kSettings, Misfit::SkipLine).records(), 0u);
}

// A bad layout is a mistake in the calling code, not in the data, and throws invalid_argument,
// which a handler for runtime_error does not catch. "%s" is not a supported conversion, and
// "%[abc" lacks its closing bracket.
TEST(TextTable, UnsupportedFormatIsRejected) {
  EXPECT_THROW(scanTextTable("1", "%s", Misfit::Fail, "x"), std::invalid_argument);
  EXPECT_THROW(scanTextTable("1", "%[abc", Misfit::Fail, "x"), std::invalid_argument);
}

}  // namespace
