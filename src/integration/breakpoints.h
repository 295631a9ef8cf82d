#pragma once
// The times at which the job's right-hand side jumps, for the integrator to land on: where the
// first light value of the schedule changes, and where a parameter window opens or closes.
// Temperature is only recorded and adds none.
#include <vector>

#include "job/run_context.h"

namespace vemtor {

// All of the job's breakpoints, ascending and distinct: the time of every "LD.txt" row whose
// first light value differs from the row before (not the first row's), the `on` of every
// parameter window that acts and the `off` of every one that closes (`on` < `off`; a window
// with `on` = `off` never acts, one with `on` > `off` never closes). Rows of equal time give
// one breakpoint; which value holds after it is the lookup's affair.
std::vector<double> jobBreakpoints(const RunContext& ctx);

// Those of `all` (ascending) after t0 up to tEnd, in the order of integration (descending when
// tEnd < t0). One at tEnd counts: the last step then sees the schedule before it, not the
// switch at its end (the output point at tEnd still sees the one in force there).
std::vector<double> segmentBreakpoints(const std::vector<double>& all, double t0, double tEnd);

}  // namespace vemtor
