#pragma once
// Scanning numbers from text the way "%f" and "%d" scan conversions do: white space is
// skipped, then the longest decimal number is taken; text that does not start a number is
// left where it is, unconsumed.
//
// Lines end at "\n", "\r\n" or a lone "\r" (as old editors write), so line numbers and "the
// rest of the line" agree whatever the editor was.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace rt {

bool isScanSpace(char c);
inline bool isLineEndChar(char c) { return c == '\n' || c == '\r'; }

// A read position in a text, counting lines as it moves. `source` names the text in the
// message of a number that is beyond the range of a double; `firstLine` is the line number
// of the text's start.
class TextCursor {
 public:
  explicit TextCursor(std::string_view text, std::string_view source = {},
                      std::size_t firstLine = 1)
      : text_(text), source_(source), line_(firstLine) {}

  bool atEnd() const { return pos_ >= text_.size(); }
  std::size_t position() const { return pos_; }
  std::size_t line() const { return line_; }
  std::string_view rest() const { return text_.substr(pos_); }
  // The rest of the current line, terminator excluded.
  std::string_view restOfLine() const;
  char peek() const { return text_[pos_]; }
  void advance(std::size_t n = 1);
  // The rest of the current line, terminator excluded; the cursor moves past the terminator.
  std::string_view takeLine();

  void skipSpace();
  // "%f": skips white space, then reads a decimal number. Without one, returns nothing and
  // stays in front of the text that follows the white space. A number whose text is finite
  // but whose value is beyond the range of a double raises std::runtime_error naming the
  // source and the line; a value too small to hold reads as 0 (or the nearest subnormal).
  std::optional<double> scanReal();
  // "%d": skips white space, then reads an optionally signed run of digits that fits a long
  // long. Without one, returns nothing and stays in front of the text.
  std::optional<long long> scanInteger();
  // Reads numbers with "%f" until `max` were read, the text ends or a text that is not a
  // number stops the scan.
  std::vector<double> scanReals(std::size_t max = static_cast<std::size_t>(-1));

 private:
  std::string_view text_;
  std::string_view source_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

// Length of the decimal number at the start of `text` (0 when none starts there).
std::size_t decimalNumberLength(std::string_view text);
// The value of `number`, a decimal number as a whole (decimalNumberLength(number) is its
// size), rounded as strtod in the C locale rounds it: the nearest double, ties to even; a value
// beyond the range of a double is an infinity, one too small to hold 0 or the nearest subnormal.
double decimalValue(std::string_view number);

// All numbers at the start of `text`, as "%f" scans them.
std::vector<double> scanReals(std::string_view text);

}  // namespace rt
