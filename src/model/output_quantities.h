#pragma once
// The requested output quantities: for each code of OPREQUIRED, a state, one rate term of the
// equations or a parameter, recomputed from the latest evaluation's inputs.
#include <vector>

#include "job/run_context.h"

namespace vemtor {

// Writes OUTPUT(j) for every listed code from 1 to 75, from the state y, the parameters ctx.P,
// the light value `light` and the darkness `Dark` of the current evaluation. Positions whose
// code lies outside 1..75 keep their value. OUTPUT is sized to OPREQUIRED when it is not.
void refreshOutput(RunContext& ctx, const std::vector<double>& y, double light, double Dark);

}  // namespace vemtor
