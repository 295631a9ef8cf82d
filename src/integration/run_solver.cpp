/*
 * Runs the job's time segments one after another and carries the state from each to the next.
 * runSolver checks the solver name and the option set before any work, then passes the state
 * through state_t, runs the integrator or the limit-cycle refinement, and takes the last row
 * returned as the state for the following segment. The model callbacks and the work counters share
 * one RunContext, so the segments have to run in order.
 */
#include "integration/run_solver.h"

#include <stdexcept>
#include <string_view>
#include <vector>

#include "integration/breakpoints.h"
#include "integration/limit_cycle.h"
#include "integration/solve_stats.h"
#include "model/equations.h"
#include "model/jacobian.h"
#include "model/perturbation.h"
#include "runtime/ode/integrate.h"
#include "runtime/text/text_file.h"

namespace vemtor {

namespace {

constexpr std::string_view kRefinement = "bvp4c";

// Accepts the runtime's integrator names and the one name that runSolver sends to
// refineLimitCycle.
bool isSolverName(const std::string& name) {
  return rt::ode::isMethod(name) || name == kRefinement;
}

[[noreturn]] void unknownSolver(const std::string& name) {
  std::vector<std::string_view> names = rt::ode::methodNames();
  names.push_back(kRefinement);
  std::string valid;
  for (const std::string_view known : names) {
    if (!valid.empty()) valid += ", ";
    valid += '"';
    valid += known;
    valid += '"';
  }
  std::string hint;
  // CR LF line ends leave the return on the value, and then even a correctly spelled name matches
  // nothing.
  if (name.find('\r') != std::string::npos)
    hint = " The value holds a carriage return: save Settings.txt with plain line-feed line ends.";
  throw std::runtime_error("Settings.txt: solver " + rt::quoteText(name) +
                           " is not a known method; the solver must be exactly one of " + valid +
                           " (names are case-sensitive, without blanks)." + hint);
}

SegmentResult integrateSegment(RunContext& ctx, const std::string& method,
                               const IntegratorOptions& options,
                               const std::vector<double>& breakpoints, double t0, double tEnd,
                               const std::vector<double>& y0) {
  // Tests the state as state_t left it. The refinement starts from the seed files instead and
  // checks the width of those rows itself.
  if (y0.size() != kNumStates)
    throw std::runtime_error("The initial state has " + std::to_string(y0.size()) +
                             " values, but the model has " + std::to_string(kNumStates) +
                             " states; States.txt needs exactly " + std::to_string(kNumStates) +
                             " numbers.");
  IntegratorOptions opts = options;
  opts.keepStates = false;  // the recorder keeps the rows; the driver needs the last state only
  // A breakpoint at t0 is dropped, since the segment already starts there.
  opts.Breakpoints = segmentBreakpoints(breakpoints, t0, tEnd);
  // Both callbacks hold ctx by reference, so they must not be kept beyond the life of the context.
  opts.Jacobian = [&ctx](double t, const rt::ode::Vec& y, rt::DenseMatrix& J) {
    modelJacobian(ctx, t, y, J);
  };
  const rt::ode::Rhs rhs = [&ctx](double t, const rt::ode::Vec& y, rt::ode::Vec& dydt) {
    equations(ctx, t, y, dydt);
  };
  rt::ode::Result result = rt::ode::integrate(method, rhs, t0, tEnd, y0, opts);
  addSolveStats(ctx.STATS, method, result.stats);
  return SegmentResult{std::move(result.t), std::move(result.y), result.points};
}

}  // namespace

double runSolver(RunContext& ctx, const std::string& ODESolver, const SolverOptions& options,
                 const Matrix& timespans, const std::vector<double>& StateValues) {
  // Every segment uses the same name, so a name that matches nothing is reported before any
  // work, also for a job without segments.
  if (!isSolverName(ODESolver)) unknownSolver(ODESolver);
  const bool refinement = ODESolver == kRefinement;
  // A mismatch would otherwise surface only as a bad variant access inside the loop, and not at
  // all for a job without segments.
  if (refinement != std::holds_alternative<BoundaryValueOptions>(options))
    throw std::logic_error("runSolver: the option set does not fit the solver \"" + ODESolver +
                           "\".");

  // The light switches and window edges, found once for all segments.
  const std::vector<double> breakpoints = refinement ? std::vector<double>{} : jobBreakpoints(ctx);
  // A job without segments returns this 0.
  double val = 0;
  const std::size_t n = timespans.rows();
  std::vector<double> state = StateValues;
  for (std::size_t i = 1; i <= n; ++i) {
    const double t0 = timespans.at(i, 1);
    // Applied before the first segment too, so a change due at t0 is in the state before
    // integration starts.
    state = state_t(ctx, state, t0);
    const SegmentResult segment =
        refinement ? refineLimitCycle(ctx, std::get<BoundaryValueOptions>(options))
                   : integrateSegment(ctx, ODESolver, std::get<IntegratorOptions>(options),
                                      breakpoints, t0, timespans.at(i, 2), state);
    // Also guards the next step, as back() on an empty vector is undefined.
    if (segment.points == 0 || segment.r.empty())
      throw std::runtime_error("Segment " + std::to_string(i) + " of the run (solver \"" +
                               ODESolver + "\") produced no output points.");
    state = segment.r.back();
    // A later segment starts at the time where the one before ended, so that shared point is
    // counted once: segments of 10, 5 and 7 points give 10 + 4 + 6 = 20.
    if (i > 1) val -= 1;
    val += static_cast<double>(segment.points);
  }
  return val;
}

}  // namespace vemtor
