#include "app/dispatch.h"

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>

#include "app/argument_counts.h"
#include "app/hooks.h"
#include "app/return_msg.h"
#include "job/run.h"

namespace vemtor {

namespace {

const std::string& required(const std::optional<std::string>& value, const char* name,
                            const char* meaning) {
  if (!value)
    throw std::runtime_error(std::string("Undefined variable ") + name + ": the " + meaning +
                             " was not given on the command line.");
  return *value;
}

void report(const std::string& msgstr) {
  std::fprintf(stderr, "%s\n", msgstr.c_str());
  ReturnMsg(msgstr);
}

}  // namespace

void vemtor_06(RunContext& ctx, const std::vector<std::string>& args, int nargout) {
  checkArgumentCounts(signatureOf("vemtor_06"), static_cast<int>(args.size()), nargout);
  auto arg = [&](std::size_t k) -> std::optional<std::string> {
    if (k < args.size()) return args[k];
    return std::nullopt;
  };
  const std::optional<std::string> modelname = arg(0);
  const std::optional<std::string> tmax = arg(1);
  const std::string mode = args.size() < 3 ? "run" : args[2];

  if (mode != "run" && mode != "final") return;
  std::string msgstr;
  try {
    if (mode == "run") {
      const std::string& t = required(tmax, "tmax", "simulation length in hours (second argument)");
      const std::string& m = required(modelname, "modelname", "model name (first argument)");
      run(ctx, m, t);
    } else {
      final(required(modelname, "modelname", "model name (first argument)"));
    }
    return;
  } catch (const std::bad_alloc&) {
    msgstr = "Out of memory: the job needs more memory than is available.";
  } catch (const std::exception& e) {
    msgstr = e.what();
  } catch (...) {
    msgstr = "The job ended with an unknown error.";
  }
  report(msgstr);
}

}  // namespace vemtor
