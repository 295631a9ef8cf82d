// Process entry: one run context, the command-line arguments to the main operation.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "job/run_context.h"

int main(int argc, char** argv) {
  vemtor::RunContext ctx;
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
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
