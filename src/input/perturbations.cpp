/*
 * Loads the optional parameter and state perturbation files into the run context and derives the
 * time segments of a run. The lists are cleared before their file is looked for, so a missing file
 * leaves them empty rather than holding older records. The state records then serve as cut points
 * for buildTimespans, which works only on its arguments.
 */
#include "input/perturbations.h"

#include <algorithm>

#include "runtime/text/text_file.h"
#include "runtime/text/text_table.h"

namespace vemtor {

namespace {
// Every record is one line that ends with its type letter: a type that would come from the
// next line is refused instead of splitting that line into a record of another target.
constexpr rt::SameLineCharacter kTypeLetter{"type letter"};
}  // namespace

void readPerturbations(RunContext& ctx, const std::string& modelname) {
  ctx.PARAM_PET.clear();
  ctx.PETURBED_PARAMS.clear();
  const std::string pmpt = modelname + ".pmpt";
  if (rt::fileExists(pmpt)) {
    const rt::TextTable t =
        rt::readTextTable(pmpt, "%d %f %f %f %c", rt::Misfit::Fail, kTypeLetter);
    const auto& param_no = t.columns[0].integers;
    const auto& t_on = t.columns[1].reals;
    const auto& t_off = t.columns[2].reals;
    const auto& pet_size = t.columns[3].reals;
    const auto& pet_type = t.columns[4].texts;
    for (std::size_t i = 0; i < t.records(); ++i) {
      ctx.PARAM_PET.push_back(ParamPerturbation{static_cast<int>(param_no[i]), t_on[i], t_off[i],
                                                pet_size[i], pet_type[i][0]});
      ctx.PETURBED_PARAMS.push_back(static_cast<double>(param_no[i]));
    }
    // unique removes only adjacent repeats, so the sort must come first: 7, 3, 7 becomes 3, 7, 7
    // and then 3, 7. PARAM_PET keeps its records in file order.
    std::sort(ctx.PETURBED_PARAMS.begin(), ctx.PETURBED_PARAMS.end());
    ctx.PETURBED_PARAMS.erase(std::unique(ctx.PETURBED_PARAMS.begin(), ctx.PETURBED_PARAMS.end()),
                              ctx.PETURBED_PARAMS.end());
  }

  ctx.STATE_PET.clear();
  const std::string stpt = modelname + ".stpt";
  if (rt::fileExists(stpt)) {
    const rt::TextTable t = rt::readTextTable(stpt, "%d %f %f %c", rt::Misfit::Fail, kTypeLetter);
    const auto& state_no = t.columns[0].integers;
    const auto& t_on = t.columns[1].reals;
    const auto& pet_size = t.columns[2].reals;
    const auto& pet_type = t.columns[3].texts;
    for (std::size_t i = 0; i < t.records(); ++i)
      ctx.STATE_PET.push_back(
          StatePerturbation{static_cast<int>(state_no[i]), t_on[i], pet_size[i], pet_type[i][0]});
  }
}

// Follows the records in the order given, without sorting them. Times 24, 24, 48 with tmax 72 give
// the rows (0, 24), (24, 48), (48, 72).
Matrix buildTimespans(const std::vector<StatePerturbation>& STATE_PET, double tmax) {
  Matrix timespans(0, 2);
  auto append = [&](double start, double end) { timespans.appendRow({start, end}); };
  if (STATE_PET.empty()) {
    append(0, tmax);
    return timespans;
  }
  const std::size_t N = STATE_PET.size();
  // A first record at time 0 needs no lead-in segment, which would have length zero.
  if (STATE_PET.front().time > 0) append(0, STATE_PET.front().time);
  for (std::size_t i = 0; i + 1 < N; ++i)
    if (STATE_PET[i].time != STATE_PET[i + 1].time)
      append(STATE_PET[i].time, STATE_PET[i + 1].time);
  // A last record at or after tmax opens no closing segment.
  if (STATE_PET.back().time < tmax) append(STATE_PET.back().time, tmax);
  return timespans;
}

}  // namespace vemtor
