#include "output/result_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "output/fixed_format.h"
#include "output/full_precision_format.h"
#include "runtime/text/text_file.h"

namespace vemtor {

namespace {
// Every page a process touches for the first time costs it a page fault, which takes microseconds
// on a virtual machine: a buffer as large as the file (half a megabyte for a typical Data.txt)
// cost a job more in faults than its writes. This one is written out whenever it fills, and
// the next file's buffer takes the memory of the last one's, already in place.
constexpr std::size_t kBufferBytes = 1 << 16;
// Room past kBufferBytes for the number (and its end character) that crosses it.
constexpr std::size_t kBufferRoom = kBufferBytes + kFixed6MaxChars + 1;

std::string reasonOf(int err) { return err == 0 ? "input/output error" : std::strerror(err); }
}  // namespace

ResultFile::ResultFile(std::string name, NumberFormat format, std::string kind)
    : name_(std::move(name)), kind_(std::move(kind)), format_(format) {
  file_ = rt::createTemporaryFile(name_, temp_);
  if (!file_) {
    temp_.clear();  // nothing of ours to remove
    failWith(reasonOf(errno), "cannot create a temporary file beside it");
  }
  // The buffer below is the only one: a stream buffer of its own would split each write of
  // the buffer in two system calls (the whole blocks, then the tail it keeps).
  std::setvbuf(file_, nullptr, _IONBF, 0);
  buffer_ = std::make_unique_for_overwrite<char[]>(kBufferRoom);
}

ResultFile::~ResultFile() { discard(); }

void ResultFile::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    std::remove(temp_.c_str());
    temp_.clear();
  }
}

void ResultFile::fail(int err) { failWith(reasonOf(err)); }

void ResultFile::failWith(const std::string& reason, const std::string& what) {
  discard();
  throw std::runtime_error("Cannot write the " + kind_ + " \"" + name_ +
                           "\": " + (what.empty() ? "" : what + ": ") + reason + ".");
}

void ResultFile::flushBuffer() {
  if (used_ == 0) return;
  errno = 0;
  if (std::fwrite(buffer_.get(), 1, used_, file_) != used_) fail(errno);
  used_ = 0;
}

void ResultFile::text(std::string_view s) {
  if (!file_) throw std::logic_error("write to the closed " + kind_ + " \"" + name_ + "\"");
  if (s.empty()) return;
  if (used_ + s.size() > kBufferBytes) {
    flushBuffer();
    if (s.size() > kBufferBytes) {
      errno = 0;
      if (std::fwrite(s.data(), 1, s.size(), file_) != s.size()) fail(errno);
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, s.data(), s.size());
  used_ += s.size();
}

void ResultFile::number(double v, char end) {
  if (!file_) throw std::logic_error("write to the closed " + kind_ + " \"" + name_ + "\"");
  static_assert(kFull17MaxChars <= kFixed6MaxChars);
  char* const at = buffer_.get() + used_;
  char* last = format_ == NumberFormat::Full17 ? formatFull17(v, at) : formatFixed6(v, at);
  *last++ = end;
  used_ = static_cast<std::size_t>(last - buffer_.get());
  if (used_ >= kBufferBytes) flushBuffer();
}

template <class Write>
void ResultFile::inFormat(Write write) {
  if (!file_) throw std::logic_error("write to the closed " + kind_ + " \"" + name_ + "\"");
  if (format_ == NumberFormat::Full17) write(formatFull17);
  else write([](double v, char* out) { return formatFixed6(v, out); });  // inlined
}

namespace {
// The n numbers at `values` (zeros where it is null, for reserved rows), each followed by `end`,
// from `out` on, with no check of the room: the caller has made sure of it. Returns the end.
template <class Format>
[[gnu::always_inline]] inline char* formatRun(char* out, const double* values, std::size_t n,
                                              char end, Format format) {
  const auto put = [&](auto value) __attribute__((always_inline)) {
    for (std::size_t k = 0; k < n; ++k) {
      out = format(value(k), out);
      *out++ = end;
    }
  };
  if (values) put([values](std::size_t k) { return values[k]; });
  else put([](std::size_t) { return 0.0; });
  return out;
}
}  // namespace

void ResultFile::row(const double* values, std::size_t count) { rows(values, 1, count); }

void ResultFile::rows(const double* values, std::size_t lines, std::size_t count) {
  inFormat([&](auto format) { rowsOf(values, lines, count, format); });
}

template <class Format>
void ResultFile::rowsOf(const double* values, std::size_t lines, std::size_t count, Format format) {
  char* const buffer = buffer_.get();
  // A line that fits in the buffer is formatted without a check per number, and the lines
  // one after another in this loop, so that the formatter's constants stay in registers.
  const std::size_t longest = count * (kFixed6MaxChars + 1) + 1;
  for (std::size_t l = 0; l < lines; ++l) {
    const double* const line = values ? values + l * count : nullptr;
    if (longest <= kBufferRoom) {
      if (longest > kBufferRoom - used_) flushBuffer();
      char* last = formatRun(buffer + used_, line, count, '\t', format);
      *last++ = '\n';
      used_ = static_cast<std::size_t>(last - buffer);
    } else {
      for (std::size_t c = 0; c < count; ++c) {
        char* last = format(line ? line[c] : 0.0, buffer + used_);
        *last++ = '\t';
        used_ = static_cast<std::size_t>(last - buffer);
        if (used_ >= kBufferBytes) flushBuffer();
      }
      buffer[used_++] = '\n';
    }
    if (used_ >= kBufferBytes) flushBuffer();
  }
}

void ResultFile::column(const double* values, std::size_t count) {
  inFormat([&](auto format) { columnOf(values, count, format); });
}

template <class Format>
void ResultFile::columnOf(const double* values, std::size_t count, Format format) {
  char* const buffer = buffer_.get();
  constexpr std::size_t kLongest = kFixed6MaxChars + 1;  // a number and its end of line
  while (count > 0) {
    // As many numbers as surely fit, formatted without a check per number.
    std::size_t fit = (kBufferRoom - used_) / kLongest;
    if (fit == 0) {
      flushBuffer();
      fit = kBufferRoom / kLongest;
    }
    const std::size_t n = std::min(count, fit);
    char* const last = formatRun(buffer + used_, values, n, '\n', format);
    used_ = static_cast<std::size_t>(last - buffer);
    if (used_ >= kBufferBytes) flushBuffer();
    if (values) values += n;
    count -= n;
  }
}

void ResultFile::close() {
  if (!file_) throw std::logic_error("close of the closed " + kind_ + " \"" + name_ + "\"");
  flushBuffer();
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail(errno);
  std::FILE* f = file_;
  file_ = nullptr;
  buffer_.reset();
  errno = 0;
  if (std::fclose(f) != 0) fail(errno);
}

void ResultFile::place(RenameFunction rename) {
  if (file_ || temp_.empty())
    throw std::logic_error("place of the " + kind_ + " \"" + name_ + "\" before its close");
  if (rename(temp_.c_str(), name_.c_str()) != 0) {
    const int err = errno;
    failWith(reasonOf(err), "cannot put it in place");
  }
  temp_.clear();
}

}  // namespace vemtor
