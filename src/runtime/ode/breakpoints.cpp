#include "runtime/ode/breakpoints.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace rt::ode {

Breakpoints::Breakpoints(const std::vector<double>& times, double t0, double tEnd)
    : direction_(tEnd >= t0 ? 1.0 : -1.0) {
  const double toward = direction_ * std::numeric_limits<double>::infinity();
  double previous = -toward;
  for (const double t : times) {
    if (std::isnan(t)) throw std::invalid_argument("a breakpoint is NaN");
    if ((t - previous) * direction_ < 0)
      throw std::invalid_argument("the breakpoints are not in the order of integration");
    previous = t;
    const bool inside = (t - t0) * direction_ > 0 && (tEnd - t) * direction_ >= 0;
    if (!inside || (!times_.empty() && times_.back() == t)) continue;
    times_.push_back(t);
  }
}

std::optional<double> Breakpoints::next() const {
  if (next_ < times_.size()) return times_[next_];
  return std::nullopt;
}

double Breakpoints::sideOf(double t) const {
  const double inf = std::numeric_limits<double>::infinity();
  if (next_ < times_.size() && (t - times_[next_]) * direction_ >= 0)
    return std::nextafter(times_[next_], -direction_ * inf);
  if (direction_ < 0 && next_ > 0 && t >= times_[next_ - 1])
    return std::nextafter(times_[next_ - 1], -inf);
  return t;
}

}  // namespace rt::ode
