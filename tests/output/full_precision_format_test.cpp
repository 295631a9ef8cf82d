/*
 * Holds formatFull17 to printf's %.17g byte for byte on finite doubles, subnormal to largest, and
 * to fixed spellings for NaN and infinities.
 */
#include "output/full_precision_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

std::string full(double v) {
  char out[vemtor::kFull17MaxChars];
  // The returned length ends the string, so no terminating null is needed.
  return std::string(out, vemtor::formatFull17(v, out));
}

std::string printf17g(double v) {
  char out[64];
  std::snprintf(out, sizeof out, "%.17g", v);
  return out;
}

TEST(FullPrecisionFormat, IsPrintfSeventeenSignificantDigitsAndReadsBack) {
  for (const double v :
       {0.0, -0.0, 1.0, 208.0, -0.25, 0.1, 1.0 / 3.0, 1e-3 * std::sqrt(2.0), 1e-9, 1e22, 1e-300,
        5e-324, -std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
        123456789.123456789, std::nextafter(1.0, 2.0)}) {
    const std::string text = full(v);
    EXPECT_EQ(text, printf17g(v));
    EXPECT_LE(text.size(), vemtor::kFull17MaxChars);
    // Seventeen significant digits identify a double, so strtod must give back the same value; ==
    // takes -0.0 for 0.0, so only the text comparison checks that sign.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
}

TEST(FullPrecisionFormat, SpellsNotANumberAndInfinitiesAsSixDecimalsDo) {
  EXPECT_EQ(full(std::numeric_limits<double>::quiet_NaN()), "NaN");
  // A NaN loses its sign, while an infinity keeps it.
  EXPECT_EQ(full(-std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(full(std::numeric_limits<double>::infinity()), "Inf");
  EXPECT_EQ(full(-std::numeric_limits<double>::infinity()), "-Inf");
}

}  // namespace
