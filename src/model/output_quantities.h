#pragma once
// The requested output quantities: for each code of OPREQUIRED, a state, one rate term of the
// equations or a parameter, recomputed from the latest evaluation's inputs.
#include <vector>

#include "job/run_context.h"
#include "model/derivatives.h"

namespace vemtor {

// Writes OUTPUT(j) for every listed code from 1 to 75, from the state y and the parameters,
// light value and darkness of `in`. Positions whose code lies outside 1..75 keep their value.
// OUTPUT is sized to OPREQUIRED when it is not.
void refreshOutput(RunContext& ctx, const std::vector<double>& y, const ModelPoint& in);

}  // namespace vemtor
