#include "runtime/text/number_scan.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "runtime/text/text_file.h"

namespace rt {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool isScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::size_t decimalNumberLength(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  // An exponent counts only when it is complete; "2e" or "2e+" is the number 2 followed by
  // text.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && isDigit(s[j])) {
      while (j < s.size() && isDigit(s[j])) ++j;
      i = j;
    }
  }
  return i;
}

double decimalValue(std::string_view number) {
  // std::from_chars rounds to nearest exactly as strtod does, without strtod's copy of the text,
  // its locale and its multi-precision arithmetic for long mantissas. It takes no leading '+'
  // and leaves the values beyond the range of a double to its caller, which strtod then reads.
  const std::string_view digits = !number.empty() && number[0] == '+' ? number.substr(1) : number;
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc() && end == digits.data() + digits.size()) return value;
  const std::string copy(number);
  return std::strtod(copy.c_str(), nullptr);
}

std::string_view TextCursor::restOfLine() const {
  const std::string_view r = rest();
  return r.substr(0, r.find_first_of("\r\n"));
}

void TextCursor::advance(std::size_t n) {
  for (std::size_t k = 0; k < n && pos_ < text_.size(); ++k, ++pos_) {
    const char c = text_[pos_];
    // "\r\n" counts once, at its "\n".
    if (c == '\n' || (c == '\r' && (pos_ + 1 == text_.size() || text_[pos_ + 1] != '\n'))) ++line_;
  }
}

std::string_view TextCursor::takeLine() {
  const std::string_view line = restOfLine();
  pos_ += line.size();
  if (!atEnd()) advance(text_.compare(pos_, 2, "\r\n") == 0 ? 2 : 1);
  return line;
}

void TextCursor::skipSpace() {
  while (!atEnd() && isScanSpace(peek())) advance();
}

std::optional<double> TextCursor::scanReal() {
  skipSpace();
  const std::size_t len = decimalNumberLength(rest());
  if (len == 0) return std::nullopt;
  const std::string_view number = rest().substr(0, len);
  const double value = decimalValue(number);
  // The text is a plain decimal number, so an infinity can only mean that it overflowed.
  if (std::isinf(value))
    throw std::runtime_error(
        "Cannot read " + (source_.empty() ? std::string("the text") : quoteText(source_, 200)) +
        ", line " + std::to_string(line_) + ": the number " + quoteText(number, 30) +
        " is beyond the range of numbers (about 1.8e308 in size).");
  advance(len);
  return value;
}

std::optional<long long> TextCursor::scanInteger() {
  skipSpace();
  const std::string_view r = rest();
  std::size_t i = 0;
  if (i < r.size() && (r[i] == '+' || r[i] == '-')) ++i;
  const std::size_t firstDigit = i;
  while (i < r.size() && isDigit(r[i])) ++i;
  if (i == firstDigit) return std::nullopt;
  const std::string copy(r.substr(0, i));
  errno = 0;
  const long long value = std::strtoll(copy.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  advance(i);
  return value;
}

std::vector<double> TextCursor::scanReals(std::size_t max) {
  std::vector<double> out;
  while (out.size() < max) {
    const std::optional<double> v = scanReal();
    if (!v) break;
    out.push_back(*v);
  }
  return out;
}

std::vector<double> scanReals(std::string_view text) { return TextCursor(text).scanReals(); }

}  // namespace rt
