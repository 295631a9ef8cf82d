#include "integration/write_data.h"

#include <cstddef>
#include <stdexcept>

#include "integration/result_bound.h"
#include "model/output_quantities.h"
#include "model/perturbation.h"
#include "model/recorded_point.h"

namespace vemtor {

namespace {

// The output selection of the job that the recorder serves, sorted out at its first "init" (the
// output list stays as the input readers left it for the whole job). Another context asks for
// the selection of its own list.
struct JobSelection {
  const RunContext* job = nullptr;
  OutputSelection selection{{}};

  void start(const RunContext& ctx) {
    job = &ctx;
    selection = OutputSelection(ctx.OPREQUIRED);
  }
  const OutputSelection& of(const RunContext& ctx) const {
    return job == &ctx ? selection : outputSelection(ctx.OPREQUIRED);
  }
};
thread_local JobSelection jobSelection;

// Fills row k of the result tables with time tau and the values of the output point (t, y):
// the output quantities, light row and temperature there, and the perturbed parameters in force
// at t. A row that would take the result files past their bound ends the job there, before the
// tables grow any further.
void fillRow(RunContext& ctx, std::size_t k, double tau, double t, const std::vector<double>& y) {
  const std::size_t width = resultRowWidth(ctx);
  if (k * width + ctx.PETURBED_PARAMS.size() > kMaxResultValues)
    resultBoundExceeded("at t = " + std::to_string(tau) + " h the run reached " +
                        std::to_string(k) + " rows of " + std::to_string(width) + " values");
  recordPoint(ctx, jobSelection.of(ctx), t, y);
  ctx.RESULTS.setRow(k, ctx.OUTPUT.data(), ctx.OUTPUT.size());
  ctx.TIME_POINTS.setRow(k, &tau, 1);
  if (ctx.HAS_LD > 0) ctx.LD_CYCLE.setRow(k, ctx.LD_VAL.data(), ctx.LD_VAL.size());
  if (ctx.HAS_TEMP > 0) ctx.TEMP_CYCLE.setRow(k, &*ctx.TEMP_VAL, 1);
  if (!ctx.PETURBED_PARAMS.empty()) {
    thread_local std::vector<double> values;
    values.clear();
    const std::size_t count = ctx.PARAM_VALS.size();
    for (const double number : ctx.PETURBED_PARAMS) {
      if (!(number >= 1 && number <= static_cast<double>(count)))
        throw std::runtime_error(
            "Index exceeds matrix dimensions: the parameter perturbation (.pmpt) file names "
            "parameter " +
            std::to_string(static_cast<long long>(number)) +
            ", but the model has parameters 1 to " + std::to_string(count) +
            "; its value cannot be recorded in ParamVals.txt.");
      values.push_back(paramInForce(ctx, t, static_cast<std::size_t>(number)));
    }
    ctx.PARAMETERS.setRow(k, values);
  }
}

}  // namespace

int WriteData(RunContext& ctx, double t, const std::vector<double>& y, const std::string& flag) {
  if (flag.empty()) {
    if (!ctx.NextRow)
      throw std::logic_error("WriteData: an output point arrived before the \"init\" call.");
    *ctx.NextRow += 1;
    fillRow(ctx, static_cast<std::size_t>(*ctx.NextRow), t, t, y);
  } else if (flag == "init" && !ctx.i) {
    // The first "init" carries the start of the run's first segment, which is 0 unless a
    // state perturbation comes before 0.
    ctx.i = 1;
    ctx.NextRow = 1;
    jobSelection.start(ctx);
    fillRow(ctx, 1, t == 0 ? 0.0 : t, t, y);
  }
  return 0;
}

}  // namespace vemtor
