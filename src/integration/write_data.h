#pragma once
#include <string>
#include <vector>

#include "job/run_context.h"

namespace vemtor {

// Output function of the integrators: records the output point (t, y) as the next row of the
// result tables, its values computed at t and y (model/recorded_point.h). Always returns 0.
int WriteData(RunContext& ctx, double t, const std::vector<double>& y, const std::string& flag);

}  // namespace vemtor
