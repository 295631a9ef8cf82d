#pragma once
#include <vector>

#include "job/run_context.h"
#include "model/derivatives.h"

namespace vemtor {

// The model's right-hand side at time t (hours) and state y (21 values): fills dydt (resized to
// 21). Like every evaluation it looks up the light and the temperature in force at t, which
// moves the schedule cursors; what a result row records at an output point is computed by
// recordPoint (model/recorded_point.h).
void equations(RunContext& ctx, double t, const std::vector<double>& y, std::vector<double>& dydt);

}  // namespace vemtor
