/*
 * Runs one job and turns its outcome into an exit status. The arguments are counted first, the
 * mode is chosen next, and only the chosen branch demands the arguments it needs. Failures inside
 * the try block set a message and a status, then share one way out through report, which prints
 * first and writes the status file last.
 */
#include "app/dispatch.h"

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>

#include "app/argument_counts.h"
#include "app/exit_status.h"
#include "app/hooks.h"
#include "app/return_msg.h"
#include "app/stop_signals.h"
#include "job/run.h"
#include "runtime/control/stop_request.h"
#include "runtime/text/text_file.h"

namespace vemtor {

namespace {

const std::string& required(const std::optional<std::string>& value, const char* name,
                            const char* meaning) {
  // An empty string counts as given; only an absent argument throws.
  if (!value)
    throw std::runtime_error(std::string("Undefined variable ") + name + ": the " + meaning +
                             " was not given on the command line.");
  return *value;
}

// The message goes to standard error, with `detail` (what the fixed message cannot say), and
// unchanged to "ReturnMsg.txt".
void report(const std::string& msgstr, const std::string& detail = "") {
  std::fprintf(stderr, "%s%s%s\n", msgstr.c_str(), detail.empty() ? "" : " ", detail.c_str());
  ReturnMsg(msgstr);
}

}  // namespace

int vemtor_06(RunContext& ctx, const std::vector<std::string>& args, int nargout) {
  // Stays outside the try block, so a wrong count reaches main instead of becoming a job failure
  // in "ReturnMsg.txt".
  checkArgumentCounts(signatureOf("vemtor_06"), static_cast<int>(args.size()), nargout);
  auto arg = [&](std::size_t k) -> std::optional<std::string> {
    if (k < args.size()) return args[k];
    return std::nullopt;
  };
  const std::optional<std::string> modelname = arg(0);
  const std::optional<std::string> tmax = arg(1);
  const std::string mode = args.size() < 3 ? "run" : args[2];

  if (mode != "run" && mode != "final") return kExitDone;
  std::string msgstr, detail;
  int status = kExitJobFailed;
  try {
    if (mode == "run") {
      // With both arguments missing, the message names tmax, as it is tested first.
      const std::string& t = required(tmax, "tmax", "simulation length in hours (second argument)");
      const std::string& m = required(modelname, "modelname", "model name (first argument)");
      run(ctx, m, t);
    } else {
      final(required(modelname, "modelname", "model name (first argument)"));
    }
    // A fallback to the seed is no exception: run returned normally, and only this reason tells
    // the caller of it.
    if (!ctx.seedFallbackReason) return kExitDone;
    std::fprintf(stderr, "The limit-cycle refinement used its seed: %s\n",
                 ctx.seedFallbackReason->c_str());
    return kExitSeedUsed;
  } catch (const rt::Interrupted& e) {
    msgstr = "The job was stopped by " + signalName(e.signal()) + " (signal " +
             std::to_string(e.signal()) + "): " + e.what() + "; no result file was written.";
    // SIGTERM, 15 on Linux, gives 128 + 15 = 143.
    status = exitStatusOfSignal(e.signal());
  } catch (const rt::FileNotFound& e) {
    msgstr = e.what();
    detail = "The missing file is " + rt::quoteText(e.file(), 200) + ".";
  } catch (const std::bad_alloc&) {
    msgstr = "Out of memory: the job needs more memory than is available.";
  } catch (const std::exception& e) {
    msgstr = e.what();
  } catch (...) {
    msgstr = "The job ended with an unknown error.";
  }
  // Runs after the handlers, so a StatusFileError thrown here leaves the function and replaces the
  // job's status.
  report(msgstr, detail);
  return status;
}

}  // namespace vemtor
