#pragma once
#include <vector>

#include "job/run_context.h"

namespace vemtor {

// Parameters in force at time t: PARAM_VALS with every open window of PARAM_PET applied.
// Writes into P (resized to the length of PARAM_VALS).
void param_t(const RunContext& ctx, double t, std::vector<double>& P);

// yt with the state perturbations whose time equals t applied, in file order, each entry
// clamped at 0 after its change.
std::vector<double> state_t(const RunContext& ctx, const std::vector<double>& yt, double t);

}  // namespace vemtor
