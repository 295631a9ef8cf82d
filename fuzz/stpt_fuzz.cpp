// The ".stpt" state perturbations and the segments they cut a run into: each segment starts
// where the one before ended, at a record's time.
#include <set>

#include "fuzz_support.h"
#include "input/perturbations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::enterScratchDir();
  std::remove("m.pmpt");
  fuzz::writeFile("m.stpt", fuzz::asText(data, size));
  vemtor::RunContext ctx;
  if (!fuzz::readsOrReports([&] { vemtor::readPerturbations(ctx, "m"); })) return 0;
  std::set<double> times{0.0};
  for (const vemtor::StatePerturbation& p : ctx.STATE_PET) {
    fuzz::require(std::isfinite(p.time) && std::isfinite(p.size), "finite fields");
    times.insert(p.time);
  }
  const double tmax = 120;
  const vemtor::Matrix spans = vemtor::buildTimespans(ctx.STATE_PET, tmax);
  fuzz::require(spans.cols() == 2 || spans.empty(), "(start, end) rows");
  for (std::size_t r = 1; r <= spans.rows(); ++r) {
    fuzz::require(times.count(spans.at(r, 1)) == 1, "a segment starts at 0 or a record's time");
    fuzz::require(spans.at(r, 1) != spans.at(r, 2), "no segment of length zero");
    if (r > 1) fuzz::require(spans.at(r, 1) == spans.at(r - 1, 2), "segments join");
  }
  return 0;
}
