#include "runtime/text/number_scan.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using rt::TextCursor;

TEST(NumberScan, ReadsNumbersAcrossWhiteSpaceAndStopsBeforeText) {
  TextCursor cur(" 1\t2.5\n-3e2 \r\n 4x 5");
  EXPECT_EQ(cur.scanReals(), (std::vector<double>{1, 2.5, -300, 4}));
  EXPECT_EQ(cur.rest(), "x 5");  // the word is not consumed
  EXPECT_EQ(cur.line(), 3u);
  EXPECT_TRUE(cur.scanReals().empty());
  EXPECT_EQ(cur.rest(), "x 5");
}

TEST(NumberScan, IncompleteExponentIsLeftAsText) {
  TextCursor cur("2e+x");
  EXPECT_EQ(cur.scanReal(), 2.0);
  EXPECT_EQ(cur.rest(), "e+x");
}

TEST(NumberScan, AtMostCountStopsThere) {
  TextCursor cur("0 20 6\n25\n");
  EXPECT_EQ(cur.scanReals(2), (std::vector<double>{0, 20}));
  EXPECT_EQ(cur.scanReals(2), (std::vector<double>{6, 25}));
  EXPECT_FALSE(cur.atEnd());  // the final line end is still there
  EXPECT_TRUE(cur.scanReals(2).empty());
  EXPECT_TRUE(cur.atEnd());
}

TEST(NumberScan, IntegersStopAtTheFirstNonDigit) {
  TextCursor cur("  -12.5");
  EXPECT_EQ(cur.scanInteger(), -12);
  EXPECT_EQ(cur.rest(), ".5");
  TextCursor word("x1");
  EXPECT_FALSE(word.scanInteger());
  EXPECT_EQ(word.rest(), "x1");
  TextCursor huge("99999999999999999999999");
  EXPECT_FALSE(huge.scanInteger());
}

TEST(NumberScan, LinesEndAtLineFeedsCarriageReturnLineFeedsAndLoneCarriageReturns) {
  TextCursor cur("a b\rc\r\nd\n\re");
  std::vector<std::string> lines;
  std::vector<std::size_t> numbers;
  while (!cur.atEnd()) {
    numbers.push_back(cur.line());
    lines.emplace_back(cur.takeLine());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"a b", "c", "d", "", "e"}));
  EXPECT_EQ(numbers, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
  TextCursor end("1\r");
  end.scanReals();
  end.skipSpace();
  EXPECT_EQ(end.line(), 2u);
}

TEST(NumberScan, AFiniteTextBeyondTheRangeIsAnErrorNamingSourceAndLine) {
  TextCursor cur("1\n2\r 1e999999 4", "Time.txt");
  try {
    cur.scanReals();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot read \"Time.txt\", line 3: the number \"1e999999\" is beyond the range "
                 "of numbers (about 1.8e308 in size).");
  }
  // Values too small to hold read as zero; "inf" and "nan" are words, not numbers.
  TextCursor small("1e-999999 -4e-330 inf nan");
  EXPECT_EQ(small.scanReals(), (std::vector<double>{0, -0.0}));
  EXPECT_EQ(small.rest(), "inf nan");
}

TEST(NumberScan, ScanOfALineTakesTheLeadingNumbersOnly) {
  EXPECT_EQ(rt::scanReals("0\t1 0.5 # note 7"), (std::vector<double>{0, 1, 0.5}));
  EXPECT_TRUE(rt::scanReals("time light\n").empty());
  EXPECT_TRUE(rt::scanReals("").empty());
}

}  // namespace
