#pragma once
// Run contexts for the model tests, built from the bundled example job.
#include <string>
#include <vector>

#include "job/run_context.h"
#include "support/number_rows.h"

namespace vemtor::testing {

inline std::string examplePath(const std::string& name) {
  return std::string(VEMTOR_EXAMPLES) + "/entrained/" + name;
}

inline std::vector<double> exampleParams() {
  return testing_support::numbersOfFile(examplePath("Params.txt"));
}
inline std::vector<double> exampleStates() {
  return testing_support::numbersOfFile(examplePath("States.txt"));
}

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
