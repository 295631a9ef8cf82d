#include "integration/limit_cycle.h"

#include <stdexcept>
#include <string>

#include "app/return_msg.h"
#include "integration/limit_cycle_seed.h"
#include "integration/solve_stats.h"
#include "model/equations.h"
#include "model/jacobian.h"
#include "runtime/bvp/bvp_solver.h"
#include "runtime/bvp/last_warning.h"
#include "runtime/text/text_file.h"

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

Outcome solveForCycle(RunContext& ctx, const BoundaryValueOptions& options,
                      const rt::bvp::Mesh& rinit, rt::bvp::Mesh& lc) {
  rt::bvp::Stats stats;
  try {
    rt::bvp::Options o;
    o.NMax = meshPointLimit(options.NMax);
    o.BCJacobian = options.BCJacobian;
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
    const std::string msgid = rt::lastWarning().identifier;
    return msgid.empty() ? Outcome::Found : Outcome::NotConverged;
  } catch (...) {
    // The refinement falls back to the seed; the error's text is not reported.
    addSolveStats(ctx.STATS, stats);
    return Outcome::NotFound;
  }
}

}  // namespace

SegmentResult refineLimitCycle(RunContext& ctx, const BoundaryValueOptions& options) {
  const std::size_t numOps = ctx.OPREQUIRED.size();
  rt::bvp::Mesh rinit;
  rinit.x = readSeedTimes("Time.txt");
  rt::deleteFile("Time.txt");
  rinit.y = readSeedStates("Data.txt", numOps);
  rt::deleteFile("Data.txt");
  if (rinit.x.size() != rinit.y.size())
    throw std::runtime_error("The limit-cycle seed does not fit together: \"Time.txt\" holds " +
                             std::to_string(rinit.x.size()) + " times, \"Data.txt\" " +
                             std::to_string(rinit.y.size()) + " rows of " + std::to_string(numOps) +
                             " values.");

  rt::setLastWarning("", "");
  rt::bvp::Mesh lc;
  switch (solveForCycle(ctx, options, rinit, lc)) {
    case Outcome::Found:
      ReturnMsg("Limit cycle found successfully!");
      break;
    case Outcome::NotConverged:
      ReturnMsg("BVS does not converge! Using seed instead.");
      lc = rinit;
      break;
    case Outcome::NotFound:
      ReturnMsg("Limit cycle not found! Using seed instead.");
      lc = rinit;
      break;
  }

  const std::size_t points = lc.x.size();
  ctx.TIME_POINTS = Matrix(points, 1);
  ctx.RESULTS = Matrix(points, numOps);
  for (std::size_t i = 0; i < points; ++i) {
    ctx.TIME_POINTS.set(i + 1, 1, lc.x[i]);
    ctx.RESULTS.setRow(i + 1, lc.y[i]);
  }
  return SegmentResult{std::move(lc.x), std::move(lc.y)};
}

}  // namespace vemtor
