#pragma once
// The program's main operation: argument check, mode dispatch and the error trap.
#include <string>
#include <vector>

#include "job/run_context.h"

namespace vemtor {

// `args` are the command-line arguments after the program name (model name, simulation
// length in hours, mode "run" (the default) or "final"); `nargout` is the number of results
// the caller asks for. Too many of either raises ArgumentCountError, which nothing catches.
// Any failure of the job is caught here, echoed on standard error and written to
// "ReturnMsg.txt"; a failure to write that file propagates (StatusFileError). Returns the
// process exit status (app/exit_status.h).
int vemtor_06(RunContext& ctx, const std::vector<std::string>& args, int nargout = 0);

}  // namespace vemtor
