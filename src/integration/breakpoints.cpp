/*
 * Collects the times at which the right-hand side jumps for the whole job, then cuts that list to
 * one segment. segmentBreakpoints searches by bisection and so needs the ascending order that
 * jobBreakpoints leaves.
 */
#include "integration/breakpoints.h"

#include <algorithm>
#include <cmath>

namespace vemtor {

std::vector<double> jobBreakpoints(const RunContext& ctx) {
  std::vector<double> times;
  const Matrix& ld = ctx.LD_DEF;
  if (ctx.HAS_LD > 0 && ld.cols() >= 2)
    for (std::size_t r = 2; r <= ld.rows(); ++r)
      if (ld.at(r, 2) != ld.at(r - 1, 2)) times.push_back(ld.at(r, 1));
  for (const ParamPerturbation& w : ctx.PARAM_PET) {
    if (w.on == w.off) continue;
    times.push_back(w.on);
    if (w.on < w.off) times.push_back(w.off);
  }
  // NaN would break the ordering that sort requires, so it has to go first.
  std::erase_if(times, [](double t) { return std::isnan(t); });
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

std::vector<double> segmentBreakpoints(const std::vector<double>& all, double t0, double tEnd) {
  if (!(t0 != tEnd) || std::isnan(t0) || std::isnan(tEnd)) return {};
  // The range excludes t0 and includes tEnd: {0, 5, 10} from 0 to 10 gives {5, 10}.
  if (t0 < tEnd)
    return {std::upper_bound(all.begin(), all.end(), t0),
            std::upper_bound(all.begin(), all.end(), tEnd)};
  std::vector<double> out(std::lower_bound(all.begin(), all.end(), tEnd),
                          std::lower_bound(all.begin(), all.end(), t0));
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace vemtor
