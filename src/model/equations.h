#pragma once
#include <vector>

#include "job/run_context.h"

namespace vemtor {

constexpr std::size_t kNumStates = 21;

// The model's right-hand side at time t (hours) and state y (21 values): fills dydt (resized to
// 21) and leaves LD_VAL, TEMP_VAL, P and OUTPUT of this evaluation in the run context.
void equations(RunContext& ctx, double t, const std::vector<double>& y, std::vector<double>& dydt);

}  // namespace vemtor
