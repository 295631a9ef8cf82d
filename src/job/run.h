#pragma once
// The run driver: one whole job in the current directory.
#include <cstddef>
#include <string>

#include "job/run_context.h"

namespace vemtor {

// Reads the inputs (consuming them), preallocates the result tables, solves with the method
// of "Settings.txt", trims the tables to the rows recorded and writes the result files.
// Nothing here catches an error.
void run(RunContext& ctx, const std::string& modelname, const std::string& tmax);

// Raises an error unless the model name is a plain file name: not empty, not "." or "..",
// without "/", "\" or a NUL character.
void checkModelName(const std::string& modelname);

// The simulation length in hours; raises an error naming tmax and the text when the text is
// not a finite number.
double convertTmax(const std::string& tmax);

// Rows preallocated for a run of tmax hours: tmax * PointsPerDay / 24 truncated toward zero,
// 0 when negative, and at most kMaxPreallocatedRows (tables grow past it as rows are recorded,
// so the cap changes no result).
constexpr double PointsPerDay = 50;
constexpr std::size_t kMaxPreallocatedRows = 10'000'000;
std::size_t preallocatedRows(double tmax);

// Creates OUTPUT and the result tables of the job with `numRows` zero rows each.
void preallocateResultTables(RunContext& ctx, std::size_t numRows);

// Cuts every result table longer than `ubound` rows to its first `ubound` rows.
void trimResultTables(RunContext& ctx, std::size_t ubound);

}  // namespace vemtor
