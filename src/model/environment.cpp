#include "model/environment.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace vemtor {

namespace {

std::string timeText(double t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", t);
  return buf;
}

// Moves the cursor to the row in force at t and returns it. Forward: past every following row
// whose time is not above t. Backward: down to the first row whose time is not above t. A row
// whose time equals t, or a NaN comparison, leaves the cursor where it stands.
std::size_t followCursor(const Matrix& table, std::size_t& idx, double t, const char* schedule) {
  const std::size_t n = table.rows();
  if (n == 0)
    throw std::runtime_error(
        std::string("Index exceeds matrix dimensions: the ") + schedule +
        " was read but holds no rows, so row 1 does not exist (lookup at t = " + timeText(t) +
        " h).");
  const double here = table.at(idx, 1);
  if (here < t) {
    while (idx < n && table.at(idx + 1, 1) <= t) ++idx;
  } else if (here > t) {
    while (idx > 1 && table.at(idx, 1) > t) --idx;
  }
  return idx;
}

}  // namespace

void LD(RunContext& ctx, double t, std::vector<double>& val) {
  if (!ctx.LD_idx) ctx.LD_idx = 1;
  if (!(ctx.HAS_LD > 0)) {
    val.clear();
    return;
  }
  const Matrix& def = ctx.LD_DEF;
  const std::size_t row = followCursor(def, *ctx.LD_idx, t, "light schedule (LD.txt)");
  const std::size_t cols = def.cols();
  val.resize(cols > 1 ? cols - 1 : 0);
  for (std::size_t c = 2; c <= cols; ++c) val[c - 2] = def.at(row, c);
}

std::vector<double> LD(RunContext& ctx, double t) {
  std::vector<double> val;
  LD(ctx, t, val);
  return val;
}

std::optional<double> TEMP(RunContext& ctx, double t) {
  if (!ctx.TEMP_idx) ctx.TEMP_idx = 1;
  if (!(ctx.HAS_TEMP > 0)) return std::nullopt;
  const std::size_t row =
      followCursor(ctx.TEMP_DEF, *ctx.TEMP_idx, t, "temperature schedule (Temp.txt)");
  if (ctx.TEMP_DEF.cols() < 2)
    throw std::runtime_error("Cannot look up the temperature at t = " + timeText(t) +
                             " h: \"Temp.txt\" holds one number where pairs of a time and a " +
                             "temperature are needed.");
  return ctx.TEMP_DEF.at(row, 2);
}

}  // namespace vemtor
