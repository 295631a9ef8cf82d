#pragma once
#include "job/run_context.h"

namespace vemtor {

// Writes "Time.txt", "Data.txt" and, where the job has them, "LD.txt", "Temp.txt", "Vern.txt"
// and "ParamVals.txt" from the run context, as one set: all of them are in place afterwards, or,
// after a failure, none (the error names the file that failed). Numbers have six decimals, or
// 17 significant digits when FULL_PRECISION is set.
void writeResultFiles(const RunContext& ctx);

}  // namespace vemtor
