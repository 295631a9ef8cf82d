#include "output/result_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "output/fixed_format.h"
#include "runtime/text/text_file.h"

namespace vemtor {

namespace {
constexpr std::size_t kBufferBytes = 1 << 16;

std::string reasonOf(int err) { return err == 0 ? "input/output error" : std::strerror(err); }
}  // namespace

ResultFile::ResultFile(std::string name, std::string kind)
    : name_(std::move(name)), kind_(std::move(kind)) {
  file_ = rt::createTemporaryFile(name_, temp_);
  if (!file_) {
    temp_.clear();  // nothing of ours to remove
    failWith(reasonOf(errno), "cannot create a temporary file beside it");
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
  if (buffer_.empty()) return;
  errno = 0;
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) fail(errno);
  buffer_.clear();
}

void ResultFile::text(std::string_view s) {
  if (!file_) throw std::logic_error("write to the closed " + kind_ + " \"" + name_ + "\"");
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
  if (!file_) throw std::logic_error("write to the closed " + kind_ + " \"" + name_ + "\"");
  char digits[kFixed6MaxChars + 1];
  char* last = formatFixed6(v, digits);
  *last++ = end;
  buffer_.append(digits, static_cast<std::size_t>(last - digits));
  if (buffer_.size() >= kBufferBytes) flushBuffer();
}

void ResultFile::close() {
  if (!file_) throw std::logic_error("close of the closed " + kind_ + " \"" + name_ + "\"");
  flushBuffer();
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail(errno);
  std::FILE* f = file_;
  file_ = nullptr;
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
