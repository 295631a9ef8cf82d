#pragma once
#include "job/run_context.h"

namespace vemtor {

// Writes "Time.txt", "Data.txt" and, where the job has them, "LD.txt", "Temp.txt", "Vern.txt"
// and "ParamVals.txt" from the run context; numbers with six decimals, or with 17 significant
// digits when FULL_PRECISION is set.
void writeResultFiles(const RunContext& ctx);

}  // namespace vemtor
