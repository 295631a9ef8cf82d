#include "integration/write_data.h"

#include <cstddef>
#include <stdexcept>

#include "job/result_bound.h"

namespace vemtor {

namespace {

// Copies what the latest model evaluation left in the run context into row k of the result
// tables, with time tau. A row that would take the result files past their bound ends the
// job there, before the tables grow any further.
void fillRow(RunContext& ctx, std::size_t k, double tau) {
  const std::size_t width = resultRowWidth(ctx);
  if (k * width + ctx.PETURBED_PARAMS.size() > kMaxResultValues)
    resultBoundExceeded("at t = " + std::to_string(tau) + " h the run reached " +
                        std::to_string(k) + " rows of " + std::to_string(width) + " values");
  ctx.RESULTS.setRow(k, ctx.OUTPUT);
  ctx.TIME_POINTS.setRow(k, &tau, 1);
  if (ctx.HAS_LD > 0) ctx.LD_CYCLE.setRow(k, ctx.LD_VAL);
  if (ctx.HAS_TEMP > 0) {
    if (!ctx.TEMP_VAL)
      throw std::logic_error(
          "WriteData: the job has a temperature schedule, but the latest model "
          "evaluation left no temperature.");
    const double temp = *ctx.TEMP_VAL;
    ctx.TEMP_CYCLE.setRow(k, &temp, 1);
  }
  if (!ctx.PETURBED_PARAMS.empty()) {
    thread_local std::vector<double> values;
    values.clear();
    for (const double number : ctx.PETURBED_PARAMS) {
      if (!(number >= 1 && number <= static_cast<double>(ctx.P.size())))
        throw std::runtime_error(
            "Index exceeds matrix dimensions: the parameter perturbation (.pmpt) file names "
            "parameter " +
            std::to_string(static_cast<long long>(number)) +
            ", but the model has parameters 1 to " + std::to_string(ctx.P.size()) +
            "; its value cannot be recorded in ParamVals.txt.");
      values.push_back(ctx.P[static_cast<std::size_t>(number) - 1]);
    }
    ctx.PARAMETERS.setRow(k, values);
  }
}

}  // namespace

int WriteData(RunContext& ctx, double t, const std::vector<double>&, const std::string& flag) {
  if (flag.empty()) {
    if (!ctx.NextRow)
      throw std::logic_error("WriteData: an output point arrived before the \"init\" call.");
    *ctx.NextRow += 1;
    fillRow(ctx, static_cast<std::size_t>(*ctx.NextRow), t);
  } else if (flag == "init" && !ctx.i) {
    // The first "init" carries the start of the run's first segment, which is 0 unless a
    // state perturbation comes before 0.
    ctx.i = 1;
    ctx.NextRow = 1;
    fillRow(ctx, 1, t == 0 ? 0.0 : t);
  }
  return 0;
}

}  // namespace vemtor
