#pragma once
#include <string>
#include <vector>

#include "job/run_context.h"

namespace vemtor {

// Output function of the integrators: records what the latest model evaluation left in the run
// context as the next row of the result tables. Always returns 0.
int WriteData(RunContext& ctx, double t, const std::vector<double>& y, const std::string& flag);

}  // namespace vemtor
