#pragma once
// Adds the work counters of one solve to the job's statistics (RunContext::STATS).
#include <string>

#include "job/run_context.h"
#include "runtime/bvp/bvp_solver.h"
#include "runtime/numeric/stats.h"

namespace vemtor {

// One integration of a time segment with `method`.
void addSolveStats(SolveStats& total, const std::string& method, const rt::Stats& s);
// One limit-cycle refinement: its Newton iterations count as steps, its Newton matrices as
// factorizations.
void addSolveStats(SolveStats& total, const rt::bvp::Stats& s);

}  // namespace vemtor
