#include "integration/limit_cycle.h"

#include <stdexcept>
#include <string>

#include "app/return_msg.h"
#include "integration/breakpoints.h"
#include "integration/limit_cycle_seed.h"
#include "integration/solve_stats.h"
#include "model/equations.h"
#include "model/jacobian.h"
#include "runtime/bvp/bvp_solver.h"
#include "runtime/bvp/last_warning.h"
#include "runtime/control/stop_request.h"

namespace vemtor {

void bc(const std::vector<double>& ya, const std::vector<double>& yb, std::vector<double>& f) {
  f.resize(ya.size());
  for (std::size_t k = 0; k < ya.size(); ++k) f[k] = ya[k] - yb[k];
}

void bcjac(const std::vector<double>& ya, const std::vector<double>&, rt::DenseMatrix& dBCdya,
           rt::DenseMatrix& dBCdyb) {
  const std::size_t n = ya.size();
  dBCdya.resize(n, n);
  dBCdyb.resize(n, n);
  for (std::size_t k = 0; k < n; ++k) {
    dBCdya(k, k) = 1.0;
    dBCdyb(k, k) = -1.0;
  }
}

namespace {

enum class Outcome { Found, NotConverged, NotFound };

// The solve inside its own trap: any failure of the solver or of the model falls back to the
// seed, with the reason kept for the diagnostics. Only a stop request goes on to the caller.
Outcome solveForCycle(RunContext& ctx, const BoundaryValueOptions& options,
                      const rt::bvp::Mesh& rinit, rt::bvp::Mesh& lc, std::string& reason) {
  rt::bvp::Stats stats;
  try {
    rt::bvp::Options o;
    o.NMax = meshPointLimit(options.NMax);
    o.BCJacobian = options.BCJacobian;
    o.Breakpoints = jobBreakpoints(ctx);
    const auto checkWidth = [](const rt::bvp::Vec& y) {
      if (y.size() != kNumStates)
        throw std::runtime_error("The seed rows have " + std::to_string(y.size()) +
                                 " values, the model " + std::to_string(kNumStates) + " states.");
    };
    const rt::bvp::Rhs rhs = [&ctx, checkWidth](double t, const rt::bvp::Vec& y,
                                                rt::bvp::Vec& dydt) {
      checkWidth(y);
      equations(ctx, t, y, dydt);
    };
    o.Jacobian = [&ctx, checkWidth](double t, const rt::bvp::Vec& y, rt::DenseMatrix& J) {
      checkWidth(y);
      modelJacobian(ctx, t, y, J);
    };
    lc = rt::bvp::solve(rhs, bc, rinit, o, &stats);
    addSolveStats(ctx.STATS, stats);
    const rt::Warning warning = rt::lastWarning();
    if (warning.identifier.empty()) return Outcome::Found;
    reason = warning.message;
    return Outcome::NotConverged;
  } catch (const rt::Interrupted&) {
    throw;
  } catch (const std::exception& e) {
    addSolveStats(ctx.STATS, stats);
    reason = e.what();
  } catch (...) {
    addSolveStats(ctx.STATS, stats);
    reason = "an unknown error";
  }
  return Outcome::NotFound;
}

}  // namespace

SegmentResult refineLimitCycle(RunContext& ctx, const BoundaryValueOptions& options) {
  const std::size_t numOps = ctx.OPREQUIRED.size();
  // The seed files stay until the result files of the job replace them: a job that ends
  // with an error leaves them as they were.
  const LimitCycleSeed seed = readLimitCycleSeed(numOps);
  const LimitCycleSeed merged = mergeRepeatedTimes(seed);
  rt::bvp::Mesh rinit;
  rinit.x = merged.t;
  rinit.y = merged.y;

  rt::setLastWarning("", "");
  rt::bvp::Mesh lc;
  std::string reason;
  const Outcome outcome = solveForCycle(ctx, options, rinit, lc, reason);
  if (outcome == Outcome::Found) {
    ReturnMsg("Limit cycle found successfully!");
  } else {
    ReturnMsg(outcome == Outcome::NotConverged ? "BVS does not converge! Using seed instead."
                                               : "Limit cycle not found! Using seed instead.");
    ctx.seedFallbackReason = reason.empty() ? "no reason given" : reason;
    lc.x = seed.t;
    lc.y = seed.y;
    // A seed with more digits than six decimals print (one an earlier job wrote with
    // "precision=full") comes back with all of them.
    if (!sixDecimalsHold(seed)) ctx.FULL_PRECISION = true;
  }

  const std::size_t points = lc.x.size();
  ctx.TIME_POINTS = Matrix(points, 1);
  ctx.RESULTS = Matrix(points, numOps);
  for (std::size_t i = 0; i < points; ++i) {
    ctx.TIME_POINTS.set(i + 1, 1, lc.x[i]);
    ctx.RESULTS.setRow(i + 1, lc.y[i]);
  }
  return SegmentResult{std::move(lc.x), std::move(lc.y), points};
}

}  // namespace vemtor
