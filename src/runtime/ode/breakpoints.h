#pragma once
// The known discontinuities of an integration: times inside the span where f may jump, each
// piece of f in force from its breakpoint on (right-continuous, as a schedule whose row is in
// force from the row's time). The driver never lets a step cross one: the step that would is
// shortened to end on it, and the method restarts there. Every evaluation sees the piece that
// the current step integrates: one at the breakpoint ahead (or, by rounding, beyond it) is
// taken at the adjacent time on the step's side of it. Forward, the first evaluation after a
// restart at b is at b itself, which is the piece after b; backward, b belongs to the piece
// above it, the one just left, so evaluations at b after the restart are taken at the
// adjacent time below b.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "runtime/numeric/problem.h"

namespace rt::ode {

class Breakpoints {
 public:
  Breakpoints() = default;
  // `times` in the order of integration from t0 toward tEnd (ascending for tEnd > t0,
  // descending otherwise; repeats allowed). Times not after t0 or beyond tEnd are dropped.
  // Throws std::invalid_argument when a time is NaN or the times are out of order.
  Breakpoints(const std::vector<double>& times, double t0, double tEnd);

  // The breakpoint ahead (the next stop short of or at tEnd), if any.
  std::optional<double> next() const;
  // True when t is the breakpoint ahead.
  bool at(double t) const { return next_ < times_.size() && times_[next_] == t; }
  // The integration has reached the breakpoint ahead; evaluations may now reach it.
  void pass() { ++next_; }
  // The times at which f is to be evaluated now: forward, up to the time just before the
  // breakpoint ahead; backward, from the time just above it and up to the time just below the
  // breakpoint passed last.
  rt::TimeWindow window() const;

 private:
  std::vector<double> times_;  // strictly in the order of integration
  std::size_t next_ = 0;
  double direction_ = 1;
};

}  // namespace rt::ode
