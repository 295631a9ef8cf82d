#pragma once
// Light and temperature in force at a time. Both schedules are step functions: a row's values
// hold from its time until the next row's time. Each lookup keeps a cursor on the row it found
// last (LD_idx, TEMP_idx in the run context) and walks from there, forward or backward.
#include <optional>
#include <vector>

#include "job/run_context.h"

namespace vemtor {

// Light values of the row of LD_DEF in force at t (columns 2 onward), written into `val`;
// empty when the job has no light columns (HAS_LD not above 0). Reuses the capacity of `val`.
void LD(RunContext& ctx, double t, std::vector<double>& val);
std::vector<double> LD(RunContext& ctx, double t);

// Temperature of the row of TEMP_DEF in force at t; unset when HAS_TEMP is not above 0.
std::optional<double> TEMP(RunContext& ctx, double t);

}  // namespace vemtor
