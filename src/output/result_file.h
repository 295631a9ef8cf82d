#pragma once
// One output file of a job, written so that nothing cut short ever carries its name and no file
// that is already there is ever written through: the text goes to a new temporary file beside
// it (created exclusively, never through a link), which is renamed into place only when every
// byte was written and the file was closed without error. ResultSet puts several files in
// place together.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace vemtor {

// How number() prints a value: "%f" (six decimals) or "%.17g" (17 significant digits).
enum class NumberFormat { Fixed6, Full17 };

class ResultFile {
 public:
  // Creates the temporary file; fails with a message naming the file and the reason. `kind`
  // names what the file is in messages ("result file", "status file").
  explicit ResultFile(std::string name, NumberFormat format = NumberFormat::Fixed6,
                      std::string kind = "result file");
  // A temporary file that was not put in place is removed.
  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  void text(std::string_view s);
  // v in the file's number format, followed by the character `end` ('\t' or '\n').
  void number(double v, char end);
  // A line of `count` values, each followed by a tab, then a newline; a null `values` is a
  // line of zeros.
  void row(const double* values, std::size_t count);
  // `lines` such lines of `count` values each, the values one line after another; a null
  // `values` is lines of zeros.
  void rows(const double* values, std::size_t lines, std::size_t count);
  // `count` values, each on its own line; a null `values` is `count` lines of zeros.
  void column(const double* values, std::size_t count);
  // Writes what is buffered and closes the temporary file. On any failure the temporary file
  // is removed and the error names the file and the operating system's reason.
  void close();
  // Renames the closed temporary file to the file's name with `rename` (the system's, but
  // for tests): a file or a link of that name is replaced, never followed. Fails like close().
  using RenameFunction = int (*)(const char* from, const char* to);
  void place(RenameFunction rename = std::rename);

  const std::string& name() const { return name_; }
  // The error for this file, with `reason` (and what was being done, when not empty).
  [[noreturn]] void failWith(const std::string& reason, const std::string& what = "");

 private:
  void flushBuffer();
  // Calls write with the file's number formatter; fails on a closed file.
  template <class Write>
  void inFormat(Write write);
  template <class Format>
  void rowsOf(const double* values, std::size_t lines, std::size_t count, Format format);
  template <class Format>
  void columnOf(const double* values, std::size_t count, Format format);
  [[noreturn]] void fail(int err);
  void discard();

  std::string name_;
  std::string kind_;
  std::string temp_;
  NumberFormat format_;
  std::FILE* file_ = nullptr;
  // The bytes not written yet; numbers are formatted in place, past `used_`.
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace vemtor
