/*
 * Reads whole files into memory, hands buffered text out line by line, and writes through a stdio
 * handle that an OutputFile owns. System failures while reading, writing or deleting go through
 * fileError, which throws with the file's name and the reason; createTemporaryFile instead returns
 * null and leaves the reason in errno. Writers call close() to learn of a late write error, since
 * the destructor reports none.
 */
#include "runtime/text/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace rt {

namespace {
std::string reason(int err) { return err == 0 ? "input/output error" : std::strerror(err); }

[[noreturn]] void fileError(const std::string& what, const std::string& name, int err) {
  throw std::runtime_error("Cannot " + what + " " + quoteText(name, 200) + ": " + reason(err) +
                           ".");
}
}  // namespace

std::string quoteText(std::string_view text, std::size_t max) {
  std::string out = "\"";
  for (std::size_t k = 0; k < text.size() && k < max; ++k) {
    // Where char is signed, bytes from 0x80 up would compare below 0x20 and turn UTF-8 text into
    // question marks.
    const unsigned char c = static_cast<unsigned char>(text[k]);
    out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  }
  if (text.size() > max) out += "...";
  return out + "\"";
}

std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

bool fileExists(const std::string& name) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(name, ec);
  // Any other answer, including a failed look-up, counts as present: opening the file then
  // reports what is wrong with it.
  return st.type() != std::filesystem::file_type::not_found;
}

void deleteFile(const std::string& name) {
  if (std::remove(name.c_str()) != 0) fileError("delete", name, errno);
}

std::string readWholeFile(const std::string& name) {
  // A pipe or a device would block the job or never end; only files and directories (which
  // fail below with the system's reason) are opened.
  std::error_code ec;
  // A failed look-up gives a type that matches none of these, so fopen goes on to report the
  // reason.
  const std::filesystem::file_type type = std::filesystem::status(name, ec).type();
  if (type == std::filesystem::file_type::fifo || type == std::filesystem::file_type::socket ||
      type == std::filesystem::file_type::character || type == std::filesystem::file_type::block)
    throw std::runtime_error("Cannot read " + quoteText(name, 200) + ": it is not a regular file.");
  std::FILE* f = std::fopen(name.c_str(), "r");
  if (!f) fileError("open", name, errno);
  std::string text;
  char buffer[65536];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    text.append(buffer, n);
    // A short count means the end or an error; ferror tells them apart.
    if (n < sizeof buffer) break;
  }
  if (std::ferror(f)) {
    // Saved first, because fclose may change errno.
    const int err = errno;
    std::fclose(f);
    fileError("read", name, err);
  }
  std::fclose(f);
  return text;
}

std::optional<std::string> InputFile::readLine() {
  if (cursor_.atEnd()) return std::nullopt;
  const std::string_view rest = cursor_.rest();
  const std::size_t nl = rest.find('\n');
  // The line keeps its "\n"; a last line without one is returned as it is.
  const std::size_t len = nl == std::string_view::npos ? rest.size() : nl + 1;
  std::string line(rest.substr(0, len));
  cursor_.advance(len);
  return line;
}

std::string siblingName(const std::string& finalName, const char* suffix) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937_64 gen{std::random_device{}() ^
                             (static_cast<std::uint64_t>(::getpid()) << 32)};
  std::string name = finalName + ".";
  std::uint64_t bits = gen();
  // Twelve base-36 digits fit one draw: 36^12 is about 4.7e18, below 2^64.
  for (int k = 0; k < 12; ++k, bits /= 36) name += kLetters[bits % 36];
  return name + suffix;
}

std::FILE* createTemporaryFile(const std::string& finalName, std::string& tempName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = siblingName(finalName, ".tmp");
    // O_EXCL makes the open fail if the name exists, even as a symbolic link, so no existing file
    // is truncated.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // a file of that name is there: draw another name
      return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "w");
    if (!f) {
      // The cleanup calls may overwrite errno, which tells the caller why null came back.
      const int err = errno;
      ::close(fd);
      ::unlink(name.c_str());
      errno = err;
      return nullptr;
    }
    tempName = std::move(name);
    return f;
  }
  errno = EEXIST;
  return nullptr;
}

OutputFile::OutputFile(const std::string& name) : name_(name) {
  file_ = std::fopen(name.c_str(), "w");
  if (!file_) fileError("create", name, errno);
}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
}

void OutputFile::fail(const char* what, int err) {
  // Closing and clearing the handle before the throw keeps the destructor from closing it twice.
  std::fclose(file_);
  file_ = nullptr;
  fileError(what, name_, err);
}

void OutputFile::write(std::string_view text) {
  if (!file_) throw std::logic_error("write to the closed file " + quoteText(name_));
  if (text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail("write", errno);
}

void OutputFile::close() {
  if (!file_) return;
  std::FILE* f = file_;
  // Cleared before anything can throw, so a second close() does nothing.
  file_ = nullptr;
  // ferror may report an earlier failure without setting errno; zero then yields the generic
  // reason instead of a stale one.
  errno = 0;
  if (std::fflush(f) != 0 || std::ferror(f)) {
    const int err = errno;
    std::fclose(f);
    fileError("write", name_, err);
  }
  // Some systems report a failed write only when the file is closed.
  if (std::fclose(f) != 0) fileError("write", name_, errno);
}

}  // namespace rt
