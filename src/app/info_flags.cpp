/*
 * Answers the informational command lines from data built into the program, without starting a
 * job. The argument must equal a flag in full; otherwise the empty optional tells main to go on
 * with the job. An answered flag yields a status that main returns at once, before it installs
 * signal handlers or creates the run context.
 */
#include "app/info_flags.h"

#include "model/output_codes.h"

#ifndef VEMTOR_VERSION
// Used only when the build defines no VEMTOR_VERSION; a build that does must give a quoted string,
// because programVersion returns it as a const char*.
#define VEMTOR_VERSION "unknown"
#endif

namespace vemtor {

namespace {

constexpr const char* kUsage =
    R"(Usage: vemtor_06 MODEL HOURS [run|final]
       vemtor_06 --version | --help | -h | --codes

Runs one job of the 21-state oscillator model in the current directory (the job directory).
  MODEL   model name: the job reads MODEL.ops (output codes) and, when present, MODEL.pmpt
          (parameter perturbations) and MODEL.stpt (state perturbations)
  HOURS   simulation length in hours
  run     run the job (the default); final does nothing

Input files (deleted once read, except the MODEL files): Settings.txt, MODEL.ops, Params.txt
(88 parameters), States.txt (21 initial states), LD.txt (light schedule: time, light),
optional Temp.txt, Vern.txt, MODEL.pmpt, MODEL.stpt.
Result files: Time.txt, Data.txt (one column per output code), LD.txt, Temp.txt, Vern.txt,
ParamVals.txt where the job has them; ReturnMsg.txt holds the message of a failure or the
outcome of a limit-cycle refinement.

Settings.txt, one key=value per line (no blanks around "="):
  solver     ode45, ode23, ode113, ode15s, ode23s, ode23t, ode23tb, or bvp4c (limit cycle)
  relt abst  relative and absolute error tolerance
  maxStep    largest step in hours
  refine     output points per step
  NMax       largest number of mesh points of bvp4c (2 to 20000)
  envFile    optional
  precision  optional; "full" writes results with 17 significant digits
Unknown keys are ignored with a warning on standard error.

Exit status: 0 results written (or "Limit cycle found successfully!"); 3 the refinement fell
back to the seed; 1 the job ended with an error (see ReturnMsg.txt); 2 unusable command line;
4 ReturnMsg.txt cannot be written; 128+n stopped by signal n.
Environment: VEMTOR_06_STATS=1 prints one line of solver work counters on standard error.

--codes prints the output codes (code, quantity) as tab-separated text.
Documentation: README.md, installed as share/doc/vemtor_06/README.md under the prefix.
)";

// Write errors are not tested here; they stay recorded in the stream, where answerInfoFlag looks
// for them at the end.
void printCodes(std::FILE* out) {
  std::fputs("code\tquantity\n", out);
  for (const OutputCodeName& c : outputCodeNames())
    std::fprintf(out, "%d\t%s\n", c.code, c.quantity);
}

}  // namespace

const char* programVersion() { return VEMTOR_VERSION; }

std::optional<int> answerInfoFlag(const std::vector<std::string>& args, std::FILE* out) {
  // A flag with company is not a flag: "--help 24" goes on as a job whose model name is "--help".
  if (args.size() != 1) return std::nullopt;
  const std::string& flag = args[0];
  if (flag == "--version") std::fprintf(out, "vemtor_06 %s\n", programVersion());
  else if (flag == "--help" || flag == "-h") std::fputs(kUsage, out);
  else if (flag == "--codes") printCodes(out);
  else return std::nullopt;
  // Output is buffered, so a full disk may show only at the flush, while ferror remembers a write
  // that failed earlier. Either one turns the status into 1.
  return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
}

}  // namespace vemtor
