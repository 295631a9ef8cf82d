#include "runtime/text/number_scan.h"

#include <gtest/gtest.h>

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

TEST(NumberScan, ScanOfALineTakesTheLeadingNumbersOnly) {
  EXPECT_EQ(rt::scanReals("0\t1 0.5 # note 7"), (std::vector<double>{0, 1, 0.5}));
  EXPECT_TRUE(rt::scanReals("time light\n").empty());
  EXPECT_TRUE(rt::scanReals("").empty());
}

}  // namespace
