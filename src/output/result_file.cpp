#include "output/result_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "output/fixed_format.h"
#include "output/full_precision_format.h"

namespace vemtor {

namespace {
// Large enough that a typical job writes each result file with one write.
constexpr std::size_t kBufferBytes = 1 << 22;

std::string reasonOf(int err) { return err == 0 ? "input/output error" : std::strerror(err); }
}  // namespace

ResultFile::ResultFile(std::string name, NumberFormat format)
    : name_(std::move(name)), temp_(temporaryName(name_)), format_(format) {
  file_ = std::fopen(temp_.c_str(), "w");
  if (!file_) {
    const int err = errno;
    const std::string what = "cannot create \"" + temp_ + "\"";
    temp_.clear();  // nothing of ours to remove
    fail(err, what);
  }
  buffer_.reserve(kBufferBytes + kFixed6MaxChars + 1);
}

ResultFile::~ResultFile() { discard(); }

void ResultFile::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    temp_.clear();
  }
}

void ResultFile::fail(int err, const std::string& what) { failWith(reasonOf(err), what); }

void ResultFile::failWith(const std::string& reason, const std::string& what) {
  discard();
  std::error_code ec;
  // What an earlier job left under this name must not pass for this job's result.
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(name_, ec)))
    std::filesystem::remove(name_, ec);
  throw std::runtime_error("Cannot write the result file \"" + name_ +
                           "\": " + (what.empty() ? "" : what + ": ") + reason + ".");
}

void ResultFile::flushBuffer() {
  if (buffer_.empty()) return;
  errno = 0;
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) fail(errno);
  buffer_.clear();
}

void ResultFile::text(std::string_view s) {
  if (!file_) throw std::logic_error("write to the closed result file \"" + name_ + "\"");
  if (buffer_.size() + s.size() > kBufferBytes) {
    flushBuffer();
    if (s.size() > kBufferBytes) {
      errno = 0;
      if (std::fwrite(s.data(), 1, s.size(), file_) != s.size()) fail(errno);
      return;
    }
  }
  buffer_.append(s);
}

void ResultFile::number(double v, char end) {
  if (!file_) throw std::logic_error("write to the closed result file \"" + name_ + "\"");
  char digits[kFixed6MaxChars + 1];
  static_assert(kFull17MaxChars <= kFixed6MaxChars);
  char* last = format_ == NumberFormat::Full17 ? formatFull17(v, digits) : formatFixed6(v, digits);
  *last++ = end;
  buffer_.append(digits, static_cast<std::size_t>(last - digits));
  if (buffer_.size() >= kBufferBytes) flushBuffer();
}

void ResultFile::commit() {
  if (!file_) throw std::logic_error("commit of the closed result file \"" + name_ + "\"");
  flushBuffer();
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail(errno);
  std::FILE* f = file_;
  file_ = nullptr;
  errno = 0;
  if (std::fclose(f) != 0) fail(errno);
  std::error_code ec;
  std::filesystem::rename(temp_, name_, ec);
  if (ec) failWith(ec.message(), "cannot put \"" + temp_ + "\" in its place");
  temp_.clear();
}

}  // namespace vemtor
