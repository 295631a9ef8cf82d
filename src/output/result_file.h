#pragma once
// One result file, written so that no cut-short file ever carries the result's name: the text
// goes to a temporary file beside it, which replaces the result file only when every byte was
// written and the file was closed without error.
#include <cstdio>
#include <string>
#include <string_view>

namespace vemtor {

// How number() prints a value: "%f" (six decimals) or "%.17g" (17 significant digits).
enum class NumberFormat { Fixed6, Full17 };

class ResultFile {
 public:
  // Creates the temporary file; fails with a message naming the result file and the reason.
  explicit ResultFile(std::string name, NumberFormat format = NumberFormat::Fixed6);
  // A file that was not committed is removed again.
  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  void text(std::string_view s);
  // v in the file's number format, followed by the character `end` ('\t' or '\n').
  void number(double v, char end);
  // Writes what is buffered, closes and renames the file into place. On any failure the
  // temporary file is removed, an earlier file of the same name is removed too (it belongs to
  // another job), and the error names the result file and the operating system's reason.
  void commit();

  static std::string temporaryName(const std::string& name) { return name + ".partial"; }

 private:
  void flushBuffer();
  [[noreturn]] void fail(int err, const std::string& what = "");
  [[noreturn]] void failWith(const std::string& reason, const std::string& what);
  void discard();

  std::string name_;
  std::string temp_;
  NumberFormat format_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
};

}  // namespace vemtor
