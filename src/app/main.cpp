// Process entry: one run context, the command-line arguments to the main operation, its
// outcome as the exit status.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/argument_counts.h"
#include "app/dispatch.h"
#include "app/exit_status.h"
#include "app/info_flags.h"
#include "app/return_msg.h"
#include "app/stats_line.h"
#include "app/stop_signals.h"
#include "job/run_context.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const std::optional<int> status = vemtor::answerInfoFlag(args, stdout)) return *status;
  vemtor::installStopHandlers();
  // The job's data live until the process ends, which hands their memory back at once: freeing
  // the result tables first would unmap them block by block, each with a flush of the address
  // translations, for nothing. (Held by a static, the block stays reachable to leak checkers.)
  static vemtor::RunContext* const job = new vemtor::RunContext;
  vemtor::RunContext& ctx = *job;
  const vemtor::StatsLineAtExit statsLine(ctx);
  try {
    return vemtor::vemtor_06(ctx, args);
  } catch (const vemtor::ArgumentCountError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return vemtor::kExitUsage;
  } catch (const vemtor::StatusFileError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return vemtor::kExitNoStatusFile;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return vemtor::kExitJobFailed;
  } catch (...) {
    std::fprintf(stderr, "vemtor_06: unknown error\n");
    return vemtor::kExitJobFailed;
  }
}
