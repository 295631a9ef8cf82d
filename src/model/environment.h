#pragma once
// Light and temperature in force at a time. Both schedules are step functions: a row's values
// hold from its time until the next row's time. Each lookup keeps a cursor on the row it found
// last (LD_idx, TEMP_idx in the run context) and walks from there, forward or backward.
#include <optional>
#include <vector>

#include "job/run_context.h"

namespace vemtor {

// Ends the job: a lookup in a schedule that was read but holds no rows.
[[noreturn]] void scheduleWithoutRows(const char* schedule, double t);

// Moves the cursor to the row in force at t and returns it. Forward: past every following row
// whose time is not above t. Backward: down to the first row whose time is not above t. A row
// whose time equals t, or a NaN comparison, leaves the cursor where it stands. (Inline: every
// model evaluation makes two lookups.)
inline std::size_t followCursor(const Matrix& table, std::size_t& idx, double t,
                                const char* schedule) {
  // Most calls fall between the cursor row's time and the next row's (or after the last row):
  // the walk below would not move, so the cursor stays without it.
  const std::size_t stored = table.storedRows();
  const std::size_t cols = table.cols();
  const std::size_t i = idx;
  if (i - 1 < stored && cols != 0) {
    const double* row = table.storedValues() + (i - 1) * cols;
    if (row[0] <= t && (i == table.rows() || (i < stored && t < row[cols]))) return i;
  }
  const std::size_t n = table.rows();
  if (n == 0) scheduleWithoutRows(schedule, t);
  const double here = table.at(idx, 1);
  if (here < t) {
    while (idx < n && table.at(idx + 1, 1) <= t) ++idx;
  } else if (here > t) {
    while (idx > 1 && table.at(idx, 1) > t) --idx;
  }
  return idx;
}

// The light lookup's cursor movement: the row of LD_DEF in force at t (from 1), or 0 when the
// job has no light columns (HAS_LD not above 0).
inline std::size_t LDRow(RunContext& ctx, double t) {
  if (!ctx.LD_idx) ctx.LD_idx = 1;
  if (!(ctx.HAS_LD > 0)) return 0;
  return followCursor(ctx.LD_DEF, *ctx.LD_idx, t, "light schedule (LD.txt)");
}
// The light values of row `row` of LD_DEF (columns 2 onward) into `val`; empty for row 0.
void lightValues(const RunContext& ctx, std::size_t row, std::vector<double>& val);

// Light values of the row of LD_DEF in force at t (columns 2 onward), written into `val`;
// empty when the job has no light columns (HAS_LD not above 0). Reuses the capacity of `val`.
void LD(RunContext& ctx, double t, std::vector<double>& val);
std::vector<double> LD(RunContext& ctx, double t);

// The temperature lookup's cursor movement: the row of TEMP_DEF in force at t, or 0 when the job
// has no temperature schedule (HAS_TEMP not above 0).
inline std::size_t TEMPRow(RunContext& ctx, double t) {
  if (!ctx.TEMP_idx) ctx.TEMP_idx = 1;
  if (!(ctx.HAS_TEMP > 0)) return 0;
  return followCursor(ctx.TEMP_DEF, *ctx.TEMP_idx, t, "temperature schedule (Temp.txt)");
}
// The temperature of row `row` of TEMP_DEF; unset for row 0.
std::optional<double> temperatureValue(const RunContext& ctx, std::size_t row, double t);

// Temperature of the row of TEMP_DEF in force at t; unset when HAS_TEMP is not above 0.
std::optional<double> TEMP(RunContext& ctx, double t);

}  // namespace vemtor
