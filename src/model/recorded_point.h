#pragma once
// What a result row records at an output point, computed there: the model's evaluations leave
// nothing behind, so the step recorder asks for the values of its own time and state.
#include <vector>

#include "job/run_context.h"
#include "model/output_quantities.h"

namespace vemtor {

// At time t and state y: LD_VAL (the light row in force) and TEMP_VAL (the temperature),
// looked up as an evaluation at t would look them up, which leaves the schedule cursors exactly
// where that evaluation would; and OUTPUT, the requested output quantities (refreshOutput).
// Fails with the evaluation's messages on the inputs that an evaluation would reject.
void recordPoint(RunContext& ctx, double t, const std::vector<double>& y);
// The same with the selection of OPREQUIRED at hand.
void recordPoint(RunContext& ctx, const OutputSelection& selection, double t,
                 const std::vector<double>& y);

}  // namespace vemtor
