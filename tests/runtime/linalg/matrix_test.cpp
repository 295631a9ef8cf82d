// The result tables grow a row at a time far beyond their first storage, are cut back and grown
// again, and are copied between run contexts: every row must read what was last written to it,
// and rows never written (reserved, skipped or cut off and grown again) must read zero.
#include "runtime/matrix.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

std::vector<double> rowValues(std::size_t r, std::size_t cols) {
  std::vector<double> v(cols);
  for (std::size_t c = 0; c < cols; ++c)
    v[c] = static_cast<double>(r) + 0.001 * static_cast<double>(c);
  return v;
}

void expectRow(const rt::Matrix& m, std::size_t r, const std::vector<double>& want) {
  for (std::size_t c = 1; c <= m.cols(); ++c) ASSERT_EQ(m.at(r, c), want[c - 1]) << r << "," << c;
}

TEST(Matrix, RowsWrittenOneByOneSurviveEveryGrowth) {
  constexpr std::size_t kCols = 21, kRows = 20000;  // 3.4 MB: many reallocations
  // Fewer rows reserved than written: none, a small table's worth, a large table's.
  for (const std::size_t reserved : {0, 10, 5000}) {
    rt::Matrix m(reserved, kCols);
    for (std::size_t r = 1; r <= kRows; ++r) m.setRow(r, rowValues(r, kCols));
    ASSERT_EQ(m.rows(), kRows);
    for (std::size_t r = 1; r <= kRows; ++r) expectRow(m, r, rowValues(r, kCols));
  }
}

TEST(Matrix, UnwrittenRowsReadZeroAfterSkipsAndCuts) {
  rt::Matrix m(4, 3);
  EXPECT_EQ(m.storedRow(4), nullptr);  // reserved, never written
  m.setRow(2, rowValues(2, 3));
  expectRow(m, 1, {0, 0, 0});  // skipped by the write of row 2
  m.setRow(6, rowValues(6, 3));
  expectRow(m, 5, {0, 0, 0});
  m.setRow(3, rowValues(3, 3));
  m.setRow(4, rowValues(4, 3));
  m.truncateRows(2);
  EXPECT_EQ(m.rows(), 2u);
  m.setRow(5, rowValues(5, 3));  // rows 3 and 4 held values before the cut
  expectRow(m, 3, {0, 0, 0});
  expectRow(m, 4, {0, 0, 0});
  expectRow(m, 2, rowValues(2, 3));
  expectRow(m, 5, rowValues(5, 3));
  rt::Matrix reserved(5, 2);
  reserved.set(4, 1, 0.5);  // stores rows 1 to 4
  EXPECT_EQ(reserved.at(3, 2), 0.0);
  EXPECT_EQ(reserved.at(4, 1), 0.5);
  EXPECT_EQ(reserved.storedRow(5), nullptr);
}

TEST(Matrix, ARowOfAnotherWidthOrRowZeroIsRefusedAndChangesNothing) {
  rt::Matrix m;
  m.setRow(1, rowValues(1, 3));  // the first row fixes the width
  ASSERT_EQ(m.cols(), 3u);
  EXPECT_THROW(m.setRow(2, rowValues(2, 2)), std::length_error);  // the next row, too narrow
  EXPECT_THROW(m.setRow(2, rowValues(2, 4)), std::length_error);
  EXPECT_THROW(m.setRow(0, rowValues(0, 3)), std::out_of_range);
  EXPECT_EQ(m.rows(), 1u);
  EXPECT_EQ(m.storedRows(), 1u);
  m.setRow(2, rowValues(2, 3));
  expectRow(m, 2, rowValues(2, 3));
}

TEST(Matrix, CopiesAreIndependentAndMovesTakeTheRows) {
  rt::Matrix a(0, 2);
  for (std::size_t r = 1; r <= 1000; ++r) a.setRow(r, rowValues(r, 2));
  rt::Matrix b = a;
  b.setRow(1, {9, 9});
  expectRow(a, 1, rowValues(1, 2));
  expectRow(b, 1, {9, 9});
  expectRow(b, 1000, rowValues(1000, 2));
  rt::Matrix c = std::move(b);
  expectRow(c, 1000, rowValues(1000, 2));
  a = c;
  expectRow(a, 1, {9, 9});
  a = rt::Matrix();
  EXPECT_TRUE(a.empty());
  c.setRow(1001, {1, 2});
  expectRow(c, 1001, {1, 2});
}

}  // namespace
