#pragma once
// The most values that one job may write into its result files, about 1 GB of text: a job that
// would write more ends before it writes anything.
#include <cstddef>
#include <stdexcept>
#include <string>

#include "job/run_context.h"

namespace vemtor {

constexpr std::size_t kMaxResultValues = 100'000'000;

// Values that one recorded row adds to the result files: its time, its output quantities,
// light values, temperature and perturbed parameters.
inline std::size_t resultRowWidth(const RunContext& ctx) {
  return 1 + ctx.OUTPUT.size() + (ctx.HAS_LD > 0 ? static_cast<std::size_t>(ctx.HAS_LD) : 0) +
         (ctx.HAS_TEMP > 0 ? 1 : 0) + ctx.PETURBED_PARAMS.size();
}

// Values that the result files would hold, written from the tables as they are now.
inline std::size_t resultValueCount(const RunContext& ctx) {
  std::size_t n = ctx.TIME_POINTS.numel() + ctx.RESULTS.numel();
  if (ctx.HAS_LD > 0) n += ctx.LD_CYCLE.numel();
  if (ctx.HAS_TEMP > 0) n += ctx.TEMP_CYCLE.numel();
  if (!ctx.PETURBED_PARAMS.empty()) n += ctx.PETURBED_PARAMS.size() + ctx.PARAMETERS.numel();
  return n;
}

[[noreturn]] inline void resultBoundExceeded(const std::string& detail) {
  throw std::runtime_error(
      "The result files of this job would hold more than " + std::to_string(kMaxResultValues) +
      " values (about 1 GB of text), the most that a job may write: " + detail +
      "; no result file was written.");
}

// Ends the job when its result files would hold more than kMaxResultValues values.
inline void checkResultBound(const RunContext& ctx) {
  const std::size_t n = resultValueCount(ctx);
  if (n > kMaxResultValues)
    resultBoundExceeded("its " + std::to_string(ctx.TIME_POINTS.rows()) + " rows hold " +
                        std::to_string(n) + " values");
}

}  // namespace vemtor
