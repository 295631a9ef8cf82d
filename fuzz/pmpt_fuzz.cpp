// The ".pmpt" parameter perturbations: one record per table row, the perturbed parameters
// ascending without repeats.
#include <algorithm>
#include <set>

#include "fuzz_support.h"
#include "input/perturbations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::enterScratchDir();
  // The working directory is shared by all inputs of the process, so this name is cleared to leave
  // m.pmpt as the only input.
  std::remove("m.stpt");
  fuzz::writeFile("m.pmpt", fuzz::asText(data, size));
  vemtor::RunContext ctx;
  // Input rejected with a runtime_error ends the run here; the checks below apply only to a
  // completed read.
  if (!fuzz::readsOrReports([&] { vemtor::readPerturbations(ctx, "m"); })) return 0;
  fuzz::require(fuzz::exists("m.pmpt"), "the file stays");
  std::set<double> params;
  for (const vemtor::ParamPerturbation& p : ctx.PARAM_PET) {
    params.insert(p.param);
    fuzz::require(std::isfinite(p.on) && std::isfinite(p.off) && std::isfinite(p.size),
                  "finite fields");
    fuzz::require(p.type != '\n' && p.type != '\r', "the type is not a line end");
  }
  // A set iterates in ascending order without repeats, so records for parameters 3, 1, 3 must give
  // exactly 1, 3.
  fuzz::require(std::vector<double>(params.begin(), params.end()) == ctx.PETURBED_PARAMS,
                "PETURBED_PARAMS holds the distinct numbers, ascending");
  return 0;
}
