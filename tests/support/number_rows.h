#pragma once
// Numbers read back from text: rows of them, one per line, where lines starting with '#' or
// holding no number are skipped, or all of a file's in order; and the reference states of the
// bundled example jobs.
#include <fstream>
#include <istream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

using NumberRows = std::vector<std::vector<double>>;

inline NumberRows numberRows(std::istream& in) {
  NumberRows rows;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

inline NumberRows numberRowsOf(const std::string& text) {
  std::istringstream in(text);
  return numberRows(in);
}

inline NumberRows numberRowsOfFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  return numberRows(in);
}

// The whitespace-separated numbers of a file, in order.
inline std::vector<double> numbersOfFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  return values;
}

// The reference rows "t y1 .. y21" of an example job (tests/data/<example>.reference.tsv).
inline NumberRows exampleReference(const std::string& example) {
  return numberRowsOfFile(std::string(VEMTOR_TEST_DATA) + "/" + example + ".reference.tsv");
}

}  // namespace testing_support
