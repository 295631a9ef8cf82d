/*
 * Checks a cursor that reads numbers from the front of a text and leaves in place whatever is not
 * one. The cursor keeps its position and line number between calls, so the expectations within a
 * test depend on the order of its calls. Text that is no number ends a scan quietly with an empty
 * or shorter result, while a number too large for a double throws. The free functions are checked
 * apart from the cursor, and decimalValue is held against strtod as the reference.
 */
#include "runtime/text/number_scan.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using rt::TextCursor;

TEST(NumberScan, ReadsNumbersAcrossWhiteSpaceAndStopsBeforeText) {
  TextCursor cur(" 1\t2.5\n-3e2 \r\n 4x 5");
  // White space is not needed to end a number: the 4 is taken although a word touches it.
  EXPECT_EQ(cur.scanReals(), (std::vector<double>{1, 2.5, -300, 4}));
  EXPECT_EQ(cur.rest(), "x 5");  // the word is not consumed
  // The line feed after 2.5 and the \r\n after -3e2 count once each, so 1 + 2 = 3.
  EXPECT_EQ(cur.line(), 3u);
  EXPECT_TRUE(cur.scanReals().empty());
  EXPECT_EQ(cur.rest(), "x 5");
}

TEST(NumberScan, IncompleteExponentIsLeftAsText) {
  TextCursor cur("2e+x");
  // An exponent counts only if a digit follows its sign, so both "e" and "+" go back to the unread
  // text.
  EXPECT_EQ(cur.scanReal(), 2.0);
  EXPECT_EQ(cur.rest(), "e+x");
}

TEST(NumberScan, AtMostCountStopsThere) {
  TextCursor cur("0 20 6\n25\n");
  EXPECT_EQ(cur.scanReals(2), (std::vector<double>{0, 20}));
  EXPECT_EQ(cur.scanReals(2), (std::vector<double>{6, 25}));
  EXPECT_FALSE(cur.atEnd());  // the final line end is still there
  // This scan finds no number but still passes the white space in front of it, which is what makes
  // atEnd() true afterwards.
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
  // The nines run past the 64-bit range; the result is empty, not a wrapped or clamped value.
  EXPECT_FALSE(huge.scanInteger());
}

TEST(NumberScan, LinesEndAtLineFeedsCarriageReturnLineFeedsAndLoneCarriageReturns) {
  // The ends are in turn \r, \r\n, \n and a lone \r. The last two stand in the order \n\r, which
  // is no pair, so an empty fourth line lies between "d" and "e".
  TextCursor cur("a b\rc\r\nd\n\re");
  std::vector<std::string> lines;
  std::vector<std::size_t> numbers;
  while (!cur.atEnd()) {
    // The number has to be read before takeLine(), which moves the cursor on to the next line.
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

// The value of a decimal number is the double strtod reads, to the bit: across the forms the
// scanner takes (signs, no whole or no fraction digits, exponents), long mantissas, halfway
// cases, subnormals, and values beyond the range both ways.
TEST(NumberScan, DecimalValueIsStrtodsToTheBit) {
  // The length check comes first so that a value is compared only for a text that is a number from
  // end to end. ASSERT_EQ leaves just the lambda, so the remaining texts are still tried after a
  // failure.
  const auto same = [](const std::string& text) {
    ASSERT_EQ(rt::decimalNumberLength(text), text.size()) << text;
    const double expected = std::strtod(text.c_str(), nullptr);
    const double got = rt::decimalValue(text);
    // Bits are compared because == would accept 0 for -0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected)) << text;
  };
  // Several texts sit on either side of a rounding boundary. 9007199254740993 is 2^53 + 1, halfway
  // between two doubles, and goes to the even one, 9007199254740992. 2.4703282292062327e-324 is
  // just under half the smallest subnormal and gives 0, while the same digits ending in 8 give
  // that subnormal. 1.7976931348623158e308 still rounds to the largest double, and 1.8e308 to
  // infinity.
  for (const char* text : {"0",
                           "-0",
                           "+0",
                           "+1.5",
                           "-.5",
                           "5.",
                           "007",
                           "1e308",
                           "1.7976931348623157e308",
                           "1.7976931348623158e308",
                           "1.8e308",
                           "-1e999",
                           "2.2250738585072014e-308",
                           "4.9406564584124654e-324",
                           "2.4703282292062327e-324",
                           "2.4703282292062328e-324",
                           "1e-400",
                           "-1e-400",
                           "9007199254740993",
                           "9007199254740992.5000000000000000001",
                           "0.1000000000000000055511151231257827021181583404541015625",
                           "0.1000000000000000055511151231257827021181583404541015624",
                           "123456789012345678901234567890",
                           "0.7226777291967318",
                           "1E+5",
                           "1e-0"})
    same(text);
  // The seed is fixed and only raw generator output is used, so a failing text comes up again on
  // each run.
  std::mt19937_64 gen(7);
  for (int k = 0; k < 200000; ++k) {
    std::string text;
    const unsigned form = gen() % 8;
    if (form == 1) text += '-';
    if (form == 2) text += '+';
    const int whole = static_cast<int>(gen() % 20);
    const int fraction = static_cast<int>(gen() % 20);
    for (int i = 0; i < whole; ++i) text += static_cast<char>('0' + gen() % 10);
    // Form 3 forces a point after whole digits, as in "12."; a text without whole digits needs one
    // in any case.
    if (fraction > 0 || whole == 0 || form == 3) text += '.';
    // With whole and fraction both 0 the loop still adds one digit, giving for example ".7", since
    // a bare point is no number.
    for (int i = 0; i < fraction || (whole == 0 && i == 0); ++i)
      text += static_cast<char>('0' + gen() % 10);
    if (gen() % 2) {
      text += gen() % 2 ? 'e' : 'E';
      if (gen() % 2) text += gen() % 2 ? '-' : '+';
      // Exponents up to 699 with either sign pass both ends of the range, so infinities and zeros
      // come up as well.
      text += std::to_string(gen() % 700);
    }
    same(text);
  }
}

}  // namespace
