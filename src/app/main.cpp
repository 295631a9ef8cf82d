// Process entry: one run context, the command-line arguments to the main operation, its
// outcome as the exit status.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/argument_counts.h"
#include "app/dispatch.h"
#include "app/exit_status.h"
#include "app/return_msg.h"
#include "app/stop_signals.h"
#include "job/run_context.h"

int main(int argc, char** argv) {
  vemtor::installStopHandlers();
  vemtor::RunContext ctx;
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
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
