#include "model/perturbation.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "runtime/text/number_text.h"

namespace vemtor {

namespace {

// New value of an entry under a change of kind `type`: "a" sets, "f" scales, anything else adds.
double changed(double old, char type, double size) {
  if (type == 'a') return size;
  if (type == 'f') return old * size;
  return old + size;
}

// A window is open at t from `on`, until `off` unless it closes before it opens (then for good).
bool isOpen(const ParamPerturbation& r, double t) {
  return t >= r.on && (t < r.off || r.on > r.off);
}

// Entry `number` (from 1) of a vector of `length` entries, as a 0-based position; a number
// outside 1..length ends the job with a message naming the record.
std::size_t entryOf(int number, std::size_t length, std::size_t record, const char* file,
                    const char* what, double t) {
  if (number < 1 || static_cast<std::size_t>(number) > length)
    throw std::runtime_error(
        "Index exceeds vector dimensions: record " + std::to_string(record) + " of the " + file +
        " file names " + what + " " + std::to_string(number) + ", but the " + what +
        " vector has " + std::to_string(length) + " entries (valid numbers are 1 to " +
        std::to_string(length) + "); the record applies at t = " + rt::numberText(t, 17) + " h.");
  return static_cast<std::size_t>(number) - 1;
}

// Applies the windows of PARAM_PET open at t, in file order, to P, which holds the first
// `stored` parameters. Every open window must name a parameter of PARAM_VALS; one beyond
// `stored` is checked but has nothing to change here.
void applyOpenWindows(const RunContext& ctx, double t, double* P, std::size_t stored) {
  const std::size_t length = ctx.PARAM_VALS.size();
  std::size_t record = 0;
  for (const ParamPerturbation& r : ctx.PARAM_PET) {
    ++record;
    if (!isOpen(r, t)) continue;
    const std::size_t k =
        entryOf(r.param, length, record, "parameter perturbation (.pmpt)", "parameter", t);
    if (k < stored) P[k] = changed(P[k], r.type, r.size);
  }
}

}  // namespace

void param_t(const RunContext& ctx, double t, std::vector<double>& P) {
  P.assign(ctx.PARAM_VALS.begin(), ctx.PARAM_VALS.end());
  applyOpenWindows(ctx, t, P.data(), P.size());
}

const double* paramsWithWindows(const RunContext& ctx, double t, std::size_t count,
                                double* buffer) {
  const std::size_t stored = std::min(count, ctx.PARAM_VALS.size());
  std::copy_n(ctx.PARAM_VALS.begin(), stored, buffer);
  applyOpenWindows(ctx, t, buffer, stored);
  return buffer;
}

double paramInForce(const RunContext& ctx, double t, std::size_t number) {
  double value = ctx.PARAM_VALS.at(number - 1);
  for (const ParamPerturbation& r : ctx.PARAM_PET)
    if (static_cast<std::size_t>(r.param) == number && isOpen(r, t))
      value = changed(value, r.type, r.size);
  return value;
}

std::vector<double> state_t(const RunContext& ctx, const std::vector<double>& yt, double t) {
  std::vector<double> y = yt;
  std::size_t record = 0;
  for (const StatePerturbation& r : ctx.STATE_PET) {
    ++record;
    if (r.time != t) continue;
    const std::size_t k =
        entryOf(r.state, y.size(), record, "state perturbation (.stpt)", "state", t);
    y[k] = changed(y[k], r.type, r.size);
    if (y[k] < 0) y[k] = 0;
  }
  return y;
}

}  // namespace vemtor
