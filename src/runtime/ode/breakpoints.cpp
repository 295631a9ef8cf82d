/*
 * Checks a list of times against the direction of integration, keeps those a run will meet, and
 * bounds the time window one representable value short of the pending one.
 */
#include "runtime/ode/breakpoints.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace rt::ode {

Breakpoints::Breakpoints(const std::vector<double>& times, double t0, double tEnd)
    : direction_(tEnd >= t0 ? 1.0 : -1.0) {
  const double toward = direction_ * std::numeric_limits<double>::infinity();
  // Infinitely far behind, so the first time passes the order check.
  double previous = -toward;
  for (const double t : times) {
    if (std::isnan(t)) throw std::invalid_argument("a breakpoint is NaN");
    if ((t - previous) * direction_ < 0)
      throw std::invalid_argument("the breakpoints are not in the order of integration");
    previous = t;
    // The start is excluded, the end included: from 0 to 2, the times 0, 1, 1, 2, 3 leave 1, 2.
    const bool inside = (t - t0) * direction_ > 0 && (tEnd - t) * direction_ >= 0;
    if (!inside || (!times_.empty() && times_.back() == t)) continue;
    times_.push_back(t);
  }
}

std::optional<double> Breakpoints::next() const {
  if (next_ < times_.size()) return times_[next_];
  return std::nullopt;
}

rt::TimeWindow Breakpoints::window() const {
  const double inf = std::numeric_limits<double>::infinity();
  rt::TimeWindow w;
  if (next_ < times_.size()) {
    // The time next to it on the side of the steps toward it.
    const double side = std::nextafter(times_[next_], -direction_ * inf);
    if (direction_ > 0) w.hi = side;
    else w.lo = side;
  }
  // Going backward, the breakpoint before next_ lies above, and the window excludes it too.
  if (direction_ < 0 && next_ > 0) w.hi = std::nextafter(times_[next_ - 1], -inf);
  return w;
}

}  // namespace rt::ode
