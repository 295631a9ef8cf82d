#pragma once
#include <vector>

#include "job/run_context.h"

namespace vemtor {

// Parameters in force at time t: PARAM_VALS with every open window of PARAM_PET applied.
// Writes into P (resized to the length of PARAM_VALS).
void param_t(const RunContext& ctx, double t, std::vector<double>& P);

// The first `count` parameters in force at t, for a caller that reads only those: PARAM_VALS
// itself when the job has no parameter windows, else `buffer` (room for `count` values) holding
// them with the open windows applied. Checks every open window as param_t does; never copies
// more than `count` values.
const double* paramsWithWindows(const RunContext& ctx, double t, std::size_t count, double* buffer);
inline const double* paramsInForce(const RunContext& ctx, double t, std::size_t count,
                                   double* buffer) {
  return ctx.PARAM_PET.empty() ? ctx.PARAM_VALS.data() : paramsWithWindows(ctx, t, count, buffer);
}

// Parameter `number` (1 to the length of PARAM_VALS) in force at t.
double paramInForce(const RunContext& ctx, double t, std::size_t number);

// yt with the state perturbations whose time equals t applied, in file order, each entry
// clamped at 0 after its change.
std::vector<double> state_t(const RunContext& ctx, const std::vector<double>& yt, double t);

}  // namespace vemtor
