#pragma once
// Two-dimensional table of doubles, indexed (row, column) from 1.
//
// Rows can be reserved without storing them: rows past the stored ones read as zero and are
// materialised only when written, so a large preallocation costs no memory until it is used.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rt {

class Matrix {
 public:
  Matrix() = default;
  // rows x cols of zeros (rows are reserved, not stored).
  Matrix(std::size_t rows, std::size_t cols) : rows_(rows), cols_(cols) {}

  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }
  std::size_t numel() const { return rows_ * cols_; }
  bool empty() const { return numel() == 0; }

  // Checked element read, 1-based.
  double at(std::size_t r, std::size_t c) const {
    check(r, c);
    return r <= stored() ? data_[(r - 1) * cols_ + (c - 1)] : 0.0;
  }
  // Checked element write, 1-based; the element must exist.
  void set(std::size_t r, std::size_t c, double v) {
    check(r, c);
    materialise(r);
    data_[(r - 1) * cols_ + (c - 1)] = v;
  }

  // Assigns row r (1-based) from `count` values. The row may lie beyond the end: the table
  // then grows to r rows, the new rows zero. On a table without columns the first assignment
  // fixes the column count; otherwise `count` must equal cols().
  void setRow(std::size_t r, const double* values, std::size_t count) {
    // The recorder's case, inline: the row after the stored ones, with room for it.
    if (r == stored_ + 1 && count == cols_ && data_.appendWithinCapacity(values, count)) {
      stored_ = r;
      if (r > rows_) rows_ = r;
      return;
    }
    assignRow(r, values, count);
  }
  void setRow(std::size_t r, const std::vector<double>& values) {
    setRow(r, values.data(), values.size());
  }
  // Appends a row; an empty row appends nothing (the rule of the schedule readers).
  void appendRow(const std::vector<double>& values) {
    if (values.empty()) return;
    setRow(rows_ + 1, values);
  }
  // Rows 1 to storedRows() are stored, one after another from storedRow(1); the rows after them
  // are reserved.
  std::size_t storedRows() const { return stored_; }
  // The cols() values of row r (1-based), or null for a reserved row, which reads as zeros.
  const double* storedRow(std::size_t r) const {
    if (r - 1 >= rows_) [[unlikely]]
      outOfRange(r, 1);
    return r <= stored() ? data_.data() + (r - 1) * cols_ : nullptr;
  }
  // The stored rows, row-major: element (r, c) of a stored row r is at [(r - 1) * cols() + c - 1].
  const double* storedValues() const { return data_.data(); }
  // Row r as a vector (reserved rows come back as zeros).
  std::vector<double> row(std::size_t r) const {
    check(r, 1);
    std::vector<double> out(cols_, 0.0);
    if (r <= stored())
      std::copy(data_.data() + (r - 1) * cols_, data_.data() + r * cols_, out.begin());
    return out;
  }
  // Keeps rows 1..n when the table is longer; never pads.
  void truncateRows(std::size_t n) {
    if (rows_ <= n) return;
    rows_ = n;
    if (stored_ > n) {
      data_.shrinkTo(n * cols_);
      stored_ = n;
    }
  }

 private:
  std::size_t stored() const { return stored_; }
  [[gnu::noinline]] void assignRow(std::size_t r, const double* values, std::size_t count) {
    if (r == 0) throw std::out_of_range("Index exceeds matrix dimensions: row 0.");
    if (rows_ == 0 && cols_ == 0) cols_ = count;
    if (count != cols_)
      throw std::length_error("Dimension mismatch: a row of " + std::to_string(count) +
                              " values assigned to a table of " + std::to_string(cols_) +
                              " columns.");
    if (r > rows_) rows_ = r;
    if (r > stored_) {
      data_.reserve(r * cols_, reservedValues());
      data_.growTo((r - 1) * cols_);
      data_.append(values, count);
      stored_ = r;
    } else {
      std::copy(values, values + count, data_.data() + (r - 1) * cols_);
    }
  }
  // The values of rows() rows, the size the table was made or has grown to (saturating).
  std::size_t reservedValues() const {
    return cols_ != 0 && rows_ > SIZE_MAX / cols_ ? SIZE_MAX : rows_ * cols_;
  }
  void materialise(std::size_t r) {
    if (r > stored_) {
      data_.reserve(r * cols_, reservedValues());
      data_.growTo(r * cols_);
      stored_ = r;
    }
  }
  // Inline: every element access checks; the message is built out of line.
  void check(std::size_t r, std::size_t c) const {
    if (r - 1 >= rows_ || c - 1 >= cols_) [[unlikely]]
      outOfRange(r, c);
  }
  [[noreturn]] [[gnu::noinline, gnu::cold]] void outOfRange(std::size_t r, std::size_t c) const {
    throw std::out_of_range("Index exceeds matrix dimensions: (" + std::to_string(r) + ", " +
                            std::to_string(c) + ") of a " + std::to_string(rows_) + "x" +
                            std::to_string(cols_) + " table.");
  }

  // The stored values, grown with realloc. A result table grows a row at a time to megabytes.
  // The C library serves a request above its mapping threshold (128 KiB, or the largest
  // mapped block freed so far) with pages of its own and moves such a block by remapping its
  // pages; a smaller block lives in the shared heap, where growing it usually means a copy.
  // So a table past kSmallBytes, or made with rows for more, takes a block of at least kLargeBytes
  // at once: it is copied at most once, while small, and then only remapped. Address space is free:
  // the pages of a block are faulted in only where rows are written, so no page is touched that a
  // row does not use.
  class Values {
   public:
    Values() = default;
    Values(const Values& o) { *this = o; }
    Values(Values&& o) noexcept
        : p_(std::exchange(o.p_, nullptr)),
          size_(std::exchange(o.size_, 0)),
          capacity_(std::exchange(o.capacity_, 0)) {}
    Values& operator=(const Values& o) {
      if (this != &o) {
        size_ = 0;
        append(o.p_, o.size_);
      }
      return *this;
    }
    Values& operator=(Values&& o) noexcept {
      std::swap(p_, o.p_);
      std::swap(size_, o.size_);
      std::swap(capacity_, o.capacity_);
      return *this;
    }
    ~Values() { std::free(p_); }

    std::size_t size() const { return size_; }
    double* data() { return p_; }
    const double* data() const { return p_; }
    double& operator[](std::size_t i) { return p_[i]; }
    double operator[](std::size_t i) const { return p_[i]; }
    // Grows to n values, the new ones zero; never shrinks.
    void growTo(std::size_t n) {
      if (n <= size_) return;
      reserve(n);
      std::fill(p_ + size_, p_ + n, 0.0);
      size_ = n;
    }
    // Appends `count` values when they fit in the storage held; false (nothing done) otherwise.
    bool appendWithinCapacity(const double* v, std::size_t count) {
      if (count > capacity_ - size_) return false;
      if (count == 1) p_[size_] = *v;
      else if (count != 0) std::memcpy(p_ + size_, v, count * sizeof(double));
      size_ += count;
      return true;
    }
    void append(const double* v, std::size_t count) {
      if (count == 0) return;
      reserve(size_ + count);
      std::memcpy(p_ + size_, v, count * sizeof(double));
      size_ += count;
    }
    // Keeps the first n values (n not above size()).
    void shrinkTo(std::size_t n) { size_ = n; }
    // Room for n values. A table made for `expected` values past kSmallBytes is large from
    // its first row on.
    void reserve(std::size_t n, std::size_t expected = 0) {
      if (n <= capacity_) return;
      std::size_t capacity = std::max(n, 2 * capacity_);
      if (std::max(capacity, expected) > kSmallBytes / sizeof(double))
        capacity = std::max(capacity, kLargeBytes / sizeof(double));
      if (capacity > SIZE_MAX / sizeof(double)) throw std::bad_alloc();
      if (capacity_ == 0 && expected * sizeof(double) > kHugeTableBytes) {
        hugeBlock(capacity);
        return;
      }
      void* p = std::realloc(p_, capacity * sizeof(double));
      if (!p) throw std::bad_alloc();
      p_ = static_cast<double*>(p);
      capacity_ = capacity;
    }

   private:
    static constexpr std::size_t kSmallBytes = std::size_t{4} << 10;
    static constexpr std::size_t kLargeBytes = std::size_t{1} << 20;
    // A table made for more than this (a job's results over days) starts in a block that the
    // kernel may back with 2 MiB pages: each first touch of a 4 KiB page costs a page fault of
    // microseconds on a virtual machine, and a results table of a few thousand rows touches
    // hundreds of them, where one large page takes one fault. The advice is only a hint;
    // where it is not taken (or off Linux) the block is an ordinary one.
    static constexpr std::size_t kHugeTableBytes = std::size_t{64} << 10;
    static constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

    // The first storage of a table made for more than kHugeTableBytes: at least `capacity`
    // values, in whole large pages aligned to them.
    void hugeBlock(std::size_t capacity) {
      std::size_t bytes = std::max(capacity * sizeof(double), kHugePageBytes);
      bytes = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
      void* p = std::aligned_alloc(kHugePageBytes, bytes);
      if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
      madvise(p, bytes, MADV_HUGEPAGE);  // a hint: where it fails, small pages serve
#endif
      p_ = static_cast<double*>(p);
      capacity_ = bytes / sizeof(double);
    }

    double* p_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
  };

  std::size_t rows_ = 0;
  std::size_t cols_ = 0;
  std::size_t stored_ = 0;  // rows held in data_ (the rest of rows_ read as zeros)
  Values data_;             // the stored rows, row-major
};

}  // namespace rt
