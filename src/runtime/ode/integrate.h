#pragma once
// The integration driver shared by every initial-value method.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ode/methods.h"
#include "runtime/ode/stepper.h"

namespace rt::ode {

// (t, y, flag) -> status; "init" once, right after f was evaluated at (t0, y0) and before the
// first step; then "" once per output point after the first, in the order of integration. The
// driver spends no evaluation of f on output points: an output function that needs the model's
// values at (t, y) computes them there itself. A status other than 0 is ignored (there is no
// stop request).
using OutputFunction = std::function<int(double t, const Vec& y, const std::string& flag)>;

// The largest Refine.
constexpr double kMaxRefine = 1e6;
// The smallest relative tolerance the integrators use: a hundred units of roundoff. A smaller
// RelTol asks for more than the arithmetic of doubles can deliver (its steps would only chase
// their own rounding errors), so it counts as this one.
constexpr double kSmallestRelTol = 100 * 0x1p-52;

// The options of an integration, from the job's settings to the stepper.
struct Options {
  std::optional<double> RelTol;   // default 1e-3; at least kSmallestRelTol
  std::optional<double> AbsTol;   // default 1e-6
  std::optional<double> MaxStep;  // default |tEnd - t0| / 10
  std::optional<double> Refine;   // default 1; r gives r points per step: r - 1 inside, its end
  OutputFunction OutputFcn;
  // Times inside the span where f may jump (a schedule that switches there, in force from the
  // switch on), in the order of integration: ascending for a forward span, descending for a
  // backward one; repeats are one. No step crosses one: the step that would is shortened to end
  // on it, every evaluation of that step sees f on the step's side of it, and the method
  // restarts there from f on the side of the steps after it (forward, f at the breakpoint
  // itself). A breakpoint is one more output point with its own "" call (Refine points inside
  // each step as before). Times at t0 or outside the span are ignored; one at tEnd makes the
  // last step see f before it.
  std::vector<double> Breakpoints;
  // df/dy at (t, y); empty: the methods that need it form it by finite differences.
  JacobianFunction Jacobian;
  // Most points one integration may pass: the start, every step's end and every Refine point,
  // counted whether or not Result or the output function keeps them. With Refine 1 this is a
  // limit on the accepted steps (one fewer than the points); it bounds the work and the memory
  // of a run that asks for too much (tiny MaxStep, huge Refine) or whose step size stalls, which
  // then fails instead of running on.
  std::size_t maxPoints = 2'000'000;
  // False: Result::t and Result::y keep only the last time and state (callers that record
  // through OutputFcn need no second copy of the run, and the run touches no memory for one).
  bool keepStates = true;
  // Called after every accepted step (tests and tools use it to reach the interpolant).
  std::function<void(const Stepper&)> onStep;
};

struct Result {
  Vec t;                   // output times, first t0, last tEnd (only the last without keepStates)
  std::vector<Vec> y;      // one state per output time (only the last one without keepStates)
  std::size_t points = 0;  // output times passed, t0 included, whether kept or not
  Stats stats;
};

// Integrates y' = f(t, y) from t0 to tEnd (either direction) with the named method.
// Throws std::runtime_error naming the method, the option or time, and the reason.
Result integrate(std::string_view method, const Rhs& f, double t0, double tEnd, const Vec& y0,
                 const Options& options);

}  // namespace rt::ode
