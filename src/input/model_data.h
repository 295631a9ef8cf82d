#pragma once
// The model's data files: the ".ops" output codes, "Params.txt", "States.txt" and the
// optional "LD.txt", "Temp.txt" and "Vern.txt".
#include <string>
#include <vector>

#include "job/run_context.h"

namespace vemtor {

// Reads the six files in that order into the run context and returns the initial state.
// "Params.txt" and "States.txt" give their numbers up to the first text that is not a
// number. The times of "LD.txt" and "Temp.txt" must not decrease. A byte-order mark at the
// start of a file is skipped, except in "Vern.txt", which is kept byte for byte.
// Every file but the ".ops" one is deleted once it has been read to its end; a file that
// fails while being read, and every later one, stays in place.
std::vector<double> readModelData(RunContext& ctx, const std::string& modelname);

}  // namespace vemtor
