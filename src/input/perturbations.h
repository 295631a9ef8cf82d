#pragma once
// The model's optional perturbation schedules (".pmpt", ".stpt") and the time segments that
// the state perturbations cut the run into.
#include <string>
#include <vector>

#include "job/run_context.h"

namespace vemtor {

// Clears PARAM_PET, PETURBED_PARAMS and STATE_PET and fills them from the model's ".pmpt"
// and ".stpt" files where these exist. The files are left in place. A record that does not
// fit its layout ends the job with a message naming the file and the record.
void readPerturbations(RunContext& ctx, const std::string& modelname);

// The (start, end) rows of the segments to integrate, in order: from 0 to the first state
// perturbation time, between successive distinct times, and from the last time to tmax.
// Times are taken in file order, unsorted, and compared exactly.
Matrix buildTimespans(const std::vector<StatePerturbation>& STATE_PET, double tmax);

}  // namespace vemtor
