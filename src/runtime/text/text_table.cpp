/*
 * Turns a scan format and a text into columns of numbers and strings. The format is parsed once
 * into a list of directives, which also fixes the columns; a loop then skips white space, runs the
 * whole list against the text at the cursor and starts again until the text ends. The values of a
 * record wait in a pending list and reach the columns only once the entire record has matched, so
 * the columns stay equally long. A record that does not match either ends the reading with an
 * error or costs the line it starts on.
 */
#include "runtime/text/text_table.h"

#include <climits>
#include <stdexcept>

#include "runtime/text/number_scan.h"
#include "runtime/text/text_file.h"

namespace rt {

namespace {

struct Directive {
  enum Kind { Space, Literal, Conversion } kind = Space;
  char literal = 0;
  char conversion = 0;  // 'd', 'f', 'c', '['
  bool suppressed = false;
  bool negated = false;
  std::string set;
  int column = -1;               // result column of an unsuppressed conversion
  bool beforeCharacter = false;  // white space right in front of a "%c"
};

// Also appends one column to `columns` for each conversion without "*", in format order: "%d %*f
// %c" gives column 0 to "%d" and column 1 to "%c".
std::vector<Directive> parseFormat(std::string_view format, std::vector<TableColumn>& columns) {
  std::vector<Directive> out;
  auto bad = [&] {
    return std::invalid_argument("unsupported scan format \"" + std::string(format) + "\"");
  };
  for (std::size_t i = 0; i < format.size();) {
    Directive d;
    const char c = format[i];
    if (isScanSpace(c)) {
      while (i < format.size() && isScanSpace(format[i])) ++i;
      d.kind = Directive::Space;
    } else if (c != '%' || (i + 1 < format.size() && format[i + 1] == '%')) {
      d.kind = Directive::Literal;
      d.literal = c;
      i += c == '%' ? 2 : 1;
    } else {
      d.kind = Directive::Conversion;
      ++i;
      if (i < format.size() && format[i] == '*') d.suppressed = true, ++i;
      if (i >= format.size()) throw bad();
      d.conversion = format[i++];
      // Set characters are taken one by one, so "a-z" means the three characters "a", "-" and "z",
      // not a range.
      if (d.conversion == '[') {
        if (i < format.size() && format[i] == '^') d.negated = true, ++i;
        // A ']' right after "[" or "[^" belongs to the set.
        if (i < format.size() && format[i] == ']') d.set += format[i++];
        while (i < format.size() && format[i] != ']') d.set += format[i++];
        if (i >= format.size()) throw bad();
        ++i;
      } else if (d.conversion != 'd' && d.conversion != 'f' && d.conversion != 'c') {
        throw bad();
      }
      if (!d.suppressed) {
        d.column = static_cast<int>(columns.size());
        columns.push_back(TableColumn{d.conversion, {}, {}, {}});
      }
    }
    out.push_back(d);
  }
  // Needs the finished list, since a blank is judged by the directive after it. Written as k + 1 <
  // size because size - 1 would wrap around for an empty format.
  for (std::size_t k = 0; k + 1 < out.size(); ++k)
    out[k].beforeCharacter = out[k].kind == Directive::Space &&
                             out[k + 1].kind == Directive::Conversion &&
                             out[k + 1].conversion == 'c';
  return out;
}

// A line end starts here: "\n", "\r\n" or a lone "\r".
bool atLineEnd(const TextCursor& cur) { return !cur.atEnd() && isLineEndChar(cur.peek()); }

// `negated` flips the answer: for "%[^,]" the set is ",", so "a" is in and "," is not.
bool inSet(const Directive& d, char c) { return (d.set.find(c) != std::string::npos) != d.negated; }

// One value of a record before it is known whether the whole record fits.
struct Pending {
  int column;
  long long integer = 0;
  double real = 0;
  std::string text;
};

// Why a record stopped fitting at the cursor. The quoted text is cut from the line only here:
// a long line of records must not cost a copy of its rest for every record that fits.
std::string stoppedAt(const TextCursor& cur, const std::string& expected) {
  if (cur.atEnd()) return "the file ends inside the record";
  return expected + " at " + quoteText(cur.restOfLine(), 30);
}

// Tries one record at the cursor. On success returns an empty text; otherwise says why the
// record stopped fitting.
std::string scanRecord(TextCursor& cur, const std::vector<Directive>& format,
                       SameLineCharacter character, std::vector<Pending>& values) {
  for (const Directive& d : format) {
    switch (d.kind) {
      case Directive::Space:
        if (!d.beforeCharacter || character.name.empty()) {
          cur.skipSpace();
          break;
        }
        while (!cur.atEnd() && isScanSpace(cur.peek()) && !atLineEnd(cur)) cur.advance();
        // With the line used up, a look ahead on a copy of the cursor tells two cases apart: more
        // text later means the character is missing here, while only white space up to the end
        // means the file stopped short. Moving to the end then makes the "%c" that follows report
        // just that.
        if (atLineEnd(cur)) {
          TextCursor after = cur;
          after.skipSpace();
          if (!after.atEnd())
            return "the " + std::string(character.name) + " is missing at the end of the line";
          cur = after;  // the last record: the file ends inside it
        }
        break;
      case Directive::Literal:
        if (cur.atEnd() || cur.peek() != d.literal)
          return stoppedAt(cur, std::string("\"") + d.literal + "\" was expected");
        cur.advance();
        break;
      case Directive::Conversion: {
        Pending p{d.column, 0, 0, {}};
        if (d.conversion == 'd') {
          const std::optional<long long> v = cur.scanInteger();
          // From "3.5" or "2e5" the integer scan takes only the leading digits, and the rest would
          // be left for the next directive, so a ".", "e" or "E" right after them is a misfit.
          const bool fraction =
              !cur.atEnd() && (cur.peek() == '.' || cur.peek() == 'e' || cur.peek() == 'E');
          if (!v || fraction || *v < INT_MIN || *v > INT_MAX)
            return stoppedAt(cur, "a whole number was expected");
          p.integer = *v;
        } else if (d.conversion == 'f') {
          const std::optional<double> v = cur.scanReal();
          if (!v) return stoppedAt(cur, "a number was expected");
          p.real = *v;
        } else if (d.conversion == 'c') {
          if (cur.atEnd() || atLineEnd(cur)) return stoppedAt(cur, "a character was expected");
          p.text = std::string(1, cur.peek());
          cur.advance();
        } else {
          // An empty run is a match too and still yields a value, "", which keeps this column in
          // step with the others.
          while (!cur.atEnd() && !atLineEnd(cur) && inSet(d, cur.peek())) {
            p.text += cur.peek();
            cur.advance();
          }
        }
        if (d.column >= 0) values.push_back(std::move(p));
        break;
      }
    }
  }
  return {};
}

}  // namespace

TextTable scanTextTable(std::string_view text, std::string_view format, Misfit misfit,
                        const std::string& sourceName, SameLineCharacter character) {
  TextTable table;
  const std::vector<Directive> directives = parseFormat(format, table.columns);
  TextCursor cur(withoutByteOrderMark(text), sourceName);
  std::vector<Pending> values;
  for (;;) {
    cur.skipSpace();
    if (cur.atEnd()) break;
    // Kept for the error text and for going back: by the time a record fails, the cursor may be
    // several lines further on.
    const TextCursor recordStart = cur;
    const std::size_t start = cur.position();
    const std::size_t startLine = cur.line();
    values.clear();
    const std::string why = scanRecord(cur, directives, character, values);
    if (!why.empty()) {
      if (misfit == Misfit::SkipLine) {
        // Only the line the record started on is dropped. With "%d %d" over the lines "1", "x 2",
        // "3 4", the first try fails at "x" and drops "1", the second drops "x 2", and the third
        // reads 3 and 4.
        cur = recordStart;
        table.skipped.push_back({startLine, std::string(cur.takeLine())});
        continue;
      }
      throw std::runtime_error("Cannot read " + quoteText(sourceName, 200) + ", line " +
                               std::to_string(startLine) + ": the record " +
                               quoteText(recordStart.restOfLine()) + " does not fit the layout \"" +
                               std::string(format) + "\" (" + why + ").");
    }
    if (cur.position() == start)  // a format that takes nothing would never end
      throw std::invalid_argument("scan format \"" + std::string(format) + "\" reads nothing");
    for (Pending& p : values) {
      TableColumn& col = table.columns[static_cast<std::size_t>(p.column)];
      if (col.conversion == 'd') col.integers.push_back(p.integer);
      else if (col.conversion == 'f') col.reals.push_back(p.real);
      else col.texts.push_back(std::move(p.text));
    }
    table.recordLines.push_back(startLine);
  }
  return table;
}

TextTable readTextTable(const std::string& fileName, std::string_view format, Misfit misfit,
                        SameLineCharacter character) {
  if (!fileExists(fileName)) throw FileNotFound(fileName);
  // The text is a temporary that lasts to the end of this statement; the table holds copies, no
  // views into it.
  return scanTextTable(readWholeFile(fileName), format, misfit, fileName, character);
}

}  // namespace rt
