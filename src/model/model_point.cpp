/*
 * Gathers what the equations need at one time point: the schedule rows first, then the parameters,
 * then one combined check, and only after it the light, the darkness and the threshold powers. The
 * three cold functions build the message when that check fails, so a job that passes pays for a
 * single branch.
 */
#include "model/model_point.h"

#include <stdexcept>
#include <string>

#include "model/environment.h"
#include "model/perturbation.h"
#include "model/threshold_powers.h"
#include "runtime/text/number_text.h"

namespace vemtor {

namespace {

// The messages of the inputs that cannot be evaluated, out of the evaluation's way.
[[noreturn, gnu::cold, gnu::noinline]] void noLightValue(const RunContext& ctx, double t) {
  throw std::runtime_error(
      "Index exceeds matrix dimensions: no light value at t = " + rt::numberText(t, 17) +
      " h. The model is driven by the first light column of LD.txt, and this job has " +
      (ctx.HAS_LD < 0 ? std::string("an LD.txt without numbers")
                      : std::string("no light column (LD.txt missing or with times only)")) +
      ".");
}

[[noreturn, gnu::cold, gnu::noinline]] void tooFewParameters(std::size_t count) {
  throw std::runtime_error("Index exceeds matrix dimensions: the parameter vector has " +
                           std::to_string(count) + " entries, but the model reads P(1) to P(" +
                           std::to_string(kNumParams) + "): Params.txt must hold at least " +
                           std::to_string(kNumParams) + " numbers.");
}

[[noreturn, gnu::cold, gnu::noinline]] void stateTooShort(std::size_t stateSize) {
  throw std::runtime_error("Index exceeds matrix dimensions: the state vector has " +
                           std::to_string(stateSize) + " entries, but the model reads y(1) to y(" +
                           std::to_string(kNumStates) + "): a state needs " +
                           std::to_string(kNumStates) +
                           " values (States.txt, or each seed row of Data.txt in a refinement).");
}

}  // namespace

// The point can refer to the buffer inside `out` or to PARAM_VALS, so it is usable only while both
// stay alive and unchanged.
void lookUpPoint(RunContext& ctx, double t, std::size_t stateSize, PointLookup& out) {
  out.ldRow = LDRow(ctx, t);
  out.tempRow = TEMPRow(ctx, t);
  // Until the check below passes, p may have fewer than 88 readable values, so nothing is read
  // through it here. An open window that names a missing parameter throws in this call, ahead of
  // the messages below.
  const double* const p = paramsInForce(ctx, t, kNumParams, out.inForce);

  // With several faults at once the light is reported first, then the parameters, then the state.
  if (!canEvaluate(ctx, out.ldRow, stateSize)) [[unlikely]] {
    if (out.ldRow == 0 || ctx.LD_DEF.cols() < 2) noLightValue(ctx, t);
    if (ctx.PARAM_VALS.size() < kNumParams) tooFewParameters(ctx.PARAM_VALS.size());
    stateTooShort(stateSize);
  }

  ModelPoint& in = out.point;
  in.p = p;
  in.light = ctx.LD_DEF.at(out.ldRow, 2);
  in.Dark = 1 - in.light;
  // Light 0.3 gives darkness 0.7; light above 1, say 1.5, would give -0.5 and is held at 0.
  if (in.Dark < 0) in.Dark = 0;
  // K^n of the eight Hill thresholds, kept while the parameters do not change.
  thread_local ThresholdPowers<kThresholdPowers> memo;
  // Kn points into the thread's memo: a later lookup on this thread with other parameters
  // overwrites the powers it refers to.
  in.Kn = memo(p, kThresholdBases, kThresholdExponents);
}

}  // namespace vemtor
