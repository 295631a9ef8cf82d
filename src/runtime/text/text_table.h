#pragma once
// The text-table reader: applies a scan format again and again over a whole text file and
// returns one column per conversion that is not suppressed.
//
// Format directives: white space (skips any white space, line ends included, but see
// SameLineCharacter), "%d" (integer), "%f" (decimal number), "%c" (one character), "%[set]" /
// "%[^set]" (the longest run of characters in / not in the set, possibly none), each
// optionally suppressed with "*", and literal characters, which must match. Every record starts
// after the white space in front of it. Neither "%c" nor a set takes a line end ("\n", "\r\n" or a
// lone "\r"), so fields never span lines except across white space. A UTF-8 byte-order mark at the
// start of the text is skipped. A "%f" number beyond the range of a double is an error naming the
// line.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

struct TableColumn {
  char conversion = 0;              // 'd', 'f', 'c' or '['
  std::vector<long long> integers;  // "%d"
  std::vector<double> reals;        // "%f"
  std::vector<std::string> texts;   // "%c" (one character each) and sets
};

struct TextTable {
  std::vector<TableColumn> columns;
  std::vector<std::size_t> recordLines;  // line of the file on which each record starts
  std::size_t records() const { return recordLines.size(); }
  // With Misfit::SkipLine: the lines dropped, each with its line number.
  struct Line {
    std::size_t number = 0;
    std::string text;
  };
  std::vector<Line> skipped;
};

// What the reader does with a record that does not fit the format.
enum class Misfit {
  Fail,      // raise an error that names the file, the line and the record
  SkipLine,  // drop the record and go on after the end of its line
};

// A "%c" that closes a record written on one line. Given a name ("type letter"), the blank in
// front of the "%c" skips only the white space of its line: the character must stand on the
// line of the field before it, and a line end there is a misfit that says the named
// character is missing (a last record that ends the file still fails as one that the file
// ends inside). Without a name, that blank skips line ends like every other blank.
struct SameLineCharacter {
  std::string_view name;
};

// Reads `fileName`; a missing file fails with "File not found.". `format` may hold only the
// directives above (anything else is a programming error: std::invalid_argument).
TextTable readTextTable(const std::string& fileName, std::string_view format,
                        Misfit misfit = Misfit::Fail, SameLineCharacter character = {});

// The same over a text in memory; `sourceName` names it in error messages.
TextTable scanTextTable(std::string_view text, std::string_view format, Misfit misfit,
                        const std::string& sourceName, SameLineCharacter character = {});

}  // namespace rt
