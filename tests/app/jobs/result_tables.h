#pragma once
// Reading the result files of a job back for checks: rows of numbers, with the byte layout
// checked on the way ("%f" numbers, a tab after every value of a row, line feeds).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace jobs {

using Rows = std::vector<std::vector<double>>;

// True when `line` is a run of "%f" numbers each followed by `separator`, or (without a
// separator) a single "%f" number.
inline bool laidOut(const std::string& line, char separator) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    if (line[i] == '-') ++i;
    const std::size_t intStart = i;
    while (i < n && digit(line[i])) ++i;
    if (i == intStart || i >= n || line[i] != '.') return false;
    ++i;
    for (int d = 0; d < 6; ++d, ++i)
      if (i >= n || !digit(line[i])) return false;
    if (separator == 0) return i == n;
    if (i >= n || line[i] != separator) return false;
    ++i;
  }
  return separator != 0;
}

// The lines of a result table as numbers; every line must be laid out as "%f\t...\n" (a
// table) or "%f\n" (a column).
inline Rows parseTable(const std::string& text, bool column = false) {
  Rows rows;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line without a line end: " << text.substr(start, 80);
      break;
    }
    const std::string line = text.substr(start, end - start);
    if (!laidOut(line, column ? 0 : '\t'))
      ADD_FAILURE() << "line " << rows.size() + 1 << " is not laid out as \"%f"
                    << (column ? "\\n" : "\\t...\\n") << "\": " << line;
    std::vector<double> row;
    const char* p = line.c_str();
    for (char* next = nullptr;; p = next) {
      const double v = std::strtod(p, &next);
      if (next == p) break;
      row.push_back(v);
    }
    rows.push_back(std::move(row));
    start = end + 1;
  }
  return rows;
}

inline std::vector<double> parseColumn(const std::string& text) {
  std::vector<double> values;
  for (const auto& row : parseTable(text, true)) values.push_back(row.empty() ? NAN : row[0]);
  return values;
}

// The value of a step schedule (rows: time, values...) in force at t: the last row whose time
// is not above t, the first row before the first time. Column `col` counts from 1 after the time.
inline double inForce(const Rows& schedule, double t, std::size_t col = 1) {
  std::size_t k = 0;
  while (k + 1 < schedule.size() && schedule[k + 1][0] <= t) ++k;
  return schedule[k][col];
}

// True when a printed time (six decimals) cannot tell on which side of a switch it lies.
inline bool nearAny(double t, const std::vector<double>& switches) {
  for (const double s : switches)
    if (std::abs(t - s) <= 1e-6) return true;
  return false;
}

// The integrator settings of a job, one key per line.
inline std::string settings(const std::string& solver, double maxStep = 1, double refine = 1,
                            double relt = 1e-6, double abst = 1e-8) {
  std::ostringstream s;
  s << "solver=" << solver << "\nrelt=" << relt << "\nabst=" << abst << "\nmaxStep=" << maxStep
    << "\nrefine=" << refine << "\n";
  return s.str();
}

// The 21 state codes in state order: Data.txt rows are then full states.
inline std::string stateCodes() {
  std::string ops;
  for (int k = 1; k <= 16; ++k) ops += std::to_string(k) + "\n";
  return ops + "55\n59\n63\n67\n72\n";
}

}  // namespace jobs
