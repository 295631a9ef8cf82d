/*
 * Prints the work counters from a destructor, so main's normal returns and its caught errors both
 * produce the line.
 */
#include "app/stats_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vemtor {

std::string formatStatsLine(const SolveStats& s, double seconds) {
  // Longer text is cut to 511 characters, not written past the buffer.
  char line[512];
  std::snprintf(line, sizeof line,
                "vemtor_06 stats: method=%s steps=%ld failed_steps=%ld evaluations=%ld "
                "jacobians=%ld lu_factorizations=%ld rows=%zu seconds=%.3f",
                s.method.empty() ? "none" : s.method.c_str(), s.steps, s.failedSteps, s.rhsEvals,
                s.jacobians, s.luDecompositions, s.rowsWritten, seconds);
  return line;
}

// Holds a reference, so the context must outlive this object; the counters are read only at
// destruction.
StatsLineAtExit::StatsLineAtExit(const RunContext& ctx)
    : ctx_(ctx), start_(std::chrono::steady_clock::now()) {}

StatsLineAtExit::~StatsLineAtExit() {
  const char* wanted = std::getenv("VEMTOR_06_STATS");
  if (!wanted || std::strcmp(wanted, "1") != 0) return;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  std::fprintf(stderr, "%s\n", formatStatsLine(ctx_.STATS, elapsed.count()).c_str());
}

}  // namespace vemtor
