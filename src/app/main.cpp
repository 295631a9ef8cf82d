// Process entry: one run context, the command-line arguments to the main operation.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "app/info_flags.h"
#include "app/stats_line.h"
#include "job/run_context.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const std::optional<int> status = vemtor::answerInfoFlag(args, stdout)) return *status;
  vemtor::RunContext ctx;
  const vemtor::StatsLineAtExit statsLine(ctx);
  try {
    vemtor::vemtor_06(ctx, args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "vemtor_06: unknown error\n");
    return 1;
  }
  return 0;
}
