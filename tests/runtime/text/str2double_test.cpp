/*
 * Checks that a text converts only if, apart from white space around it, the whole of it is one
 * decimal number; other texts give NaN, and a number beyond the range gives an infinity instead of
 * an error.
 */
#include "runtime/text/str2double.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct Case {
  std::string text;
  double expected;  // NaN: not a number
};

TEST(Str2Double, ConvertsWholeDecimalTexts) {
  const double nan = std::nan("");
  const Case cases[] = {
      {"48", 48},          {"1e-4", 1e-4}, {"  -2.5\t", -2.5}, {"+.5", 0.5},  {"3.", 3},
      {"1E+03\r\n", 1000}, {"0", 0},       {"", nan},          {"   ", nan},  {"abc", nan},
      {"1 2", nan},        {"12abc", nan}, {"1e", nan},        {"0x10", nan}, {"inf", nan},
      {"nan", nan},        {".", nan},     {"-", nan},         {"1,5", nan},  {"--1", nan},
  };
  for (const Case& c : cases) {
    const double got = rt::str2double(c.text);
    // NaN is unequal even to itself, so these cases need isnan.
    if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(got)) << '"' << c.text << "\" gave " << got;
    else EXPECT_EQ(got, c.expected) << '"' << c.text << '"';
  }
}

TEST(Str2Double, OverflowGivesInfinity) {
  EXPECT_EQ(rt::str2double("1e999"), HUGE_VAL);
  EXPECT_EQ(rt::str2double("-1e999"), -HUGE_VAL);
}

}  // namespace
