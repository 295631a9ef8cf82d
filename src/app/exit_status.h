#pragma once
// The process exit status, for callers that go by it (shells, make, batch schedulers). The job
// directory tells the same story: result files and "ReturnMsg.txt".
namespace vemtor {

enum ExitStatus : int {
  kExitDone = 0,          // results written; also "Limit cycle found successfully!"
  kExitJobFailed = 1,     // the job ended with an error, its message in "ReturnMsg.txt"
  kExitUsage = 2,         // a command line that cannot be used (more than three arguments)
  kExitSeedUsed = 3,      // a limit-cycle refinement fell back to its seed
  kExitNoStatusFile = 4,  // "ReturnMsg.txt" could not be written
};

// A job stopped by signal n.
constexpr int exitStatusOfSignal(int n) { return 128 + n; }

}  // namespace vemtor
