#pragma once
// Run contexts for the model tests, built from the bundled example job.
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "job/run_context.h"

namespace vemtor::testing {

inline std::string examplePath(const std::string& name) {
  return std::string(VEMTOR_EXAMPLES) + "/entrained/" + name;
}

// Whitespace-separated numbers of a file.
inline std::vector<double> readNumbers(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  return values;
}

inline std::vector<double> exampleParams() { return readNumbers(examplePath("Params.txt")); }
inline std::vector<double> exampleStates() { return readNumbers(examplePath("States.txt")); }

// A context with the example parameters and one light row in force from time 0, holding the
// given light values (one entry per light column).
inline RunContext contextWithLight(const std::vector<double>& lights) {
  RunContext ctx;
  ctx.PARAM_VALS = exampleParams();
  std::vector<double> row{0.0};
  row.insert(row.end(), lights.begin(), lights.end());
  ctx.LD_DEF.appendRow(row);
  ctx.HAS_LD = static_cast<double>(lights.size());
  return ctx;
}

}  // namespace vemtor::testing
