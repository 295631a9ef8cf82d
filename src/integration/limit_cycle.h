#pragma once
#include <vector>

#include "integration/solver_options.h"
#include "job/run_context.h"

namespace vemtor {

// Boundary conditions of the periodic solution: f = ya - yb.
void bc(const std::vector<double>& ya, const std::vector<double>& yb, std::vector<double>& f);
// Their Jacobian: dBCdya = I, dBCdyb = -I.
void bcjac(const std::vector<double>& ya, const std::vector<double>& yb, rt::DenseMatrix& dBCdya,
           rt::DenseMatrix& dBCdyb);

// The "bvp4c" action of one segment: reads the seed from "Time.txt" and "Data.txt", refines it,
// reports the outcome through ReturnMsg and sets TIME_POINTS and RESULTS. Returns the
// segment's (t, r): the mesh times and one state row per time.
struct SegmentResult {
  std::vector<double> t;
  std::vector<std::vector<double>> r;
  std::size_t points = 0;  // output points of the segment (the integrators keep only the last)
};
SegmentResult refineLimitCycle(RunContext& ctx, const BoundaryValueOptions& options);

}  // namespace vemtor
