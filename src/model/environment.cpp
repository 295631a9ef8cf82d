/*
 * Turns the schedule row that LDRow or TEMPRow finds into light values or a temperature; row 0
 * stands for a job without that schedule and gives an empty vector or an unset optional.
 */
#include "model/environment.h"

#include <stdexcept>
#include <string>

#include "runtime/text/number_text.h"

namespace vemtor {

void scheduleWithoutRows(const char* schedule, double t) {
  throw std::runtime_error(std::string("Index exceeds matrix dimensions: the ") + schedule +
                           " was read but holds no rows, so row 1 does not exist (lookup at t = " +
                           rt::numberText(t, 17) + " h).");
}

void lightValues(const RunContext& ctx, std::size_t row, std::vector<double>& val) {
  if (row == 0) {
    val.clear();
    return;
  }
  const Matrix& def = ctx.LD_DEF;
  const std::size_t cols = def.cols();
  // Three columns give two values, column 2 in val[0] and column 3 in val[1]. The guard keeps the
  // unsigned cols - 1 from wrapping round at 0.
  val.resize(cols > 1 ? cols - 1 : 0);
  for (std::size_t c = 2; c <= cols; ++c) val[c - 2] = def.at(row, c);
}

void LD(RunContext& ctx, double t, std::vector<double>& val) {
  lightValues(ctx, LDRow(ctx, t), val);
}

std::vector<double> LD(RunContext& ctx, double t) {
  std::vector<double> val;
  LD(ctx, t, val);
  return val;
}

// Row 0 returns before the column check, so a job without temperatures raises no error; `t` serves
// the message only.
std::optional<double> temperatureValue(const RunContext& ctx, std::size_t row, double t) {
  if (row == 0) return std::nullopt;
  if (ctx.TEMP_DEF.cols() < 2) {
    throw std::runtime_error("Cannot look up the temperature at t = " + rt::numberText(t, 17) +
                             " h: \"Temp.txt\" holds one number where pairs of a time and a "
                             "temperature are needed.");
  }
  return ctx.TEMP_DEF.at(row, 2);
}

std::optional<double> TEMP(RunContext& ctx, double t) {
  return temperatureValue(ctx, TEMPRow(ctx, t), t);
}

}  // namespace vemtor
