#pragma once
// The file layer: every file is named relative to the current directory, read or written
// completely and closed within one step. Every failure raises std::runtime_error with a
// message that names the file and gives the operating system's reason.
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/text/number_scan.h"

namespace rt {

bool fileExists(const std::string& name);

// The failure of a reader whose file is not there: its message is the fixed "File not found.",
// and file() names the file for the diagnostics.
class FileNotFound : public std::runtime_error {
 public:
  explicit FileNotFound(std::string file)
      : std::runtime_error("File not found."), file_(std::move(file)) {}
  const std::string& file() const noexcept { return file_; }

 private:
  std::string file_;
};

// Removes the file; fails when it cannot be removed.
void deleteFile(const std::string& name);

// The whole content of a file opened in text mode ("rt"); line terminators stay as they are
// in the file.
std::string readWholeFile(const std::string& name);

// Whether a UTF-8 byte-order mark (EF BB BF) at the start of a file is part of its content.
enum class ByteOrderMark {
  Skip,  // files of numbers and records: some editors write the mark, which is not data
  Keep,  // files carried byte for byte
};

// The text without a byte-order mark at its start.
std::string_view withoutByteOrderMark(std::string_view text);

// A file opened for reading in text mode. The content is read at open and the file closed
// again; reading then moves through it in memory.
class InputFile {
 public:
  explicit InputFile(const std::string& name, ByteOrderMark mark = ByteOrderMark::Skip)
      : name_(name),
        text_(readWholeFile(name)),
        cursor_(mark == ByteOrderMark::Skip ? withoutByteOrderMark(text_) : text_, name_) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& name() const { return name_; }
  bool atEnd() const { return cursor_.atEnd(); }
  // Line of the read position, from 1.
  std::size_t line() const { return cursor_.line(); }
  // The next line with its terminator ("\n", or "\r\n" kept as it is; a lone "\r" stays
  // inside the line, so the lines put together give the file byte for byte); the last line
  // of a file without a final terminator comes without one. Nothing at the end of the file.
  std::optional<std::string> readLine();
  // "%f" scan: at most `max` numbers, stopping at the end or before a text that is not a number.
  std::vector<double> scanReals(std::size_t max = static_cast<std::size_t>(-1)) {
    return cursor_.scanReals(max);
  }
  // The text at the read position up to the end of its line (for messages).
  std::string_view restOfLine() const { return cursor_.restOfLine(); }
  TextCursor& cursor() { return cursor_; }

 private:
  std::string name_;
  std::string text_;
  TextCursor cursor_;
};

// A file opened for writing in text mode ("wt"): created, or emptied when it exists.
class OutputFile {
 public:
  explicit OutputFile(const std::string& name);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view text);
  // Flushes and closes; fails when anything written did not reach the file.
  void close();

 private:
  [[noreturn]] void fail(const char* what, int err);
  std::string name_;
  std::FILE* file_ = nullptr;
};

// A name beside `finalName` that no file is likely to have: `finalName` + "." + twelve random
// letters and digits + `suffix` (".tmp", ".bak"). Whoever creates it first keeps it.
std::string siblingName(const std::string& finalName, const char* suffix);

// Creates a new, empty file for writing beside `finalName`, named `finalName` + "." + a random
// part + ".tmp". It is created exclusively and never through a link (O_CREAT | O_EXCL |
// O_NOFOLLOW), so no file that is already there, of any kind, is opened or changed. Returns the
// stream and sets `tempName`; on failure returns nullptr with errno set.
std::FILE* createTemporaryFile(const std::string& finalName, std::string& tempName);

// The text quoted for a message: in double quotes, control characters shown as "?", cut
// after `max` characters.
std::string quoteText(std::string_view text, std::size_t max = 60);

}  // namespace rt
