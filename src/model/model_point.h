#pragma once
// The inputs of the model at one time point: the lookups that every evaluation makes, the
// parameters in force, the threshold powers and the checks that the job can be evaluated.
#include <cstddef>

#include "job/run_context.h"
#include "model/derivatives.h"

namespace vemtor {

struct PointLookup {
  ModelPoint point;         // point.p refers to PARAM_VALS or to inForce
  std::size_t ldRow = 0;    // row of LD_DEF in force, 0 without light columns
  std::size_t tempRow = 0;  // row of TEMP_DEF in force, 0 without a temperature schedule
  double inForce[kNumParams];

  PointLookup() = default;
  PointLookup(const PointLookup&) = delete;
  PointLookup& operator=(const PointLookup&) = delete;
};

// Looks up the light row (LD) and the temperature (TEMP) in force at t, in this order, moving
// their cursors; takes P(1) to P(88) in force at t; ends the job with a message when the job
// has no light value, fewer than 88 parameters or a state shorter than 21 (`stateSize`).
void lookUpPoint(RunContext& ctx, double t, std::size_t stateSize, PointLookup& out);

// Whether lookUpPoint, having found the light row `ldRow`, goes on: the job has a light value
// there, 88 parameters and a state of 21 values or more.
inline bool canEvaluate(const RunContext& ctx, std::size_t ldRow, std::size_t stateSize) {
  return ldRow != 0 && ctx.LD_DEF.cols() >= 2 && ctx.PARAM_VALS.size() >= kNumParams &&
         stateSize >= kNumStates;
}

}  // namespace vemtor
