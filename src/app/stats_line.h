#pragma once
// With VEMTOR_06_STATS=1 in the environment, one line of the job's work counters on standard
// error when the job ends.
#include <chrono>
#include <string>

#include "job/run_context.h"

namespace vemtor {

// "vemtor_06 stats: method=ode45 steps=... seconds=0.012" (method "none" before any solve).
std::string formatStatsLine(const SolveStats& stats, double seconds);

// Measures from its construction; prints the line when destroyed, if the variable asks for it.
class StatsLineAtExit {
 public:
  explicit StatsLineAtExit(const RunContext& ctx);
  ~StatsLineAtExit();
  StatsLineAtExit(const StatsLineAtExit&) = delete;
  StatsLineAtExit& operator=(const StatsLineAtExit&) = delete;

 private:
  const RunContext& ctx_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace vemtor
