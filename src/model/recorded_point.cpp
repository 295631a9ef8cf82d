#include "model/recorded_point.h"

#include "model/environment.h"
#include "model/model_point.h"
#include "model/output_quantities.h"

namespace vemtor {

namespace {

// The light and temperature rows in force at t, and, where the output list asks for rate terms
// or parameters, the model's inputs there. States alone need only the two rows: their cursors
// move as lookUpPoint moves them, and lookUpPoint runs whenever it would reject the job, to end
// it with its message.
void lookUp(RunContext& ctx, double t, const std::vector<double>& y,
            const OutputSelection& selection, PointLookup& look) {
  if (!selection.needsModelPoint()) {
    look.ldRow = LDRow(ctx, t);
    look.tempRow = TEMPRow(ctx, t);
    if (canEvaluate(ctx, look.ldRow, y.size())) return;
  }
  lookUpPoint(ctx, t, y.size(), look);
}

}  // namespace

void recordPoint(RunContext& ctx, double t, const std::vector<double>& y) {
  recordPoint(ctx, outputSelection(ctx.OPREQUIRED), t, y);
}

void recordPoint(RunContext& ctx, const OutputSelection& selection, double t,
                 const std::vector<double>& y) {
  PointLookup look;
  lookUp(ctx, t, y, selection, look);
  // The lookup found a light row with at least one light value; the schedule's rows are stored.
  const Matrix& ld = ctx.LD_DEF;
  if (const double* row = look.ldRow ? ld.storedRow(look.ldRow) : nullptr)
    ctx.LD_VAL.assign(row + 1, row + ld.cols());
  else lightValues(ctx, look.ldRow, ctx.LD_VAL);
  if (look.tempRow) ctx.TEMP_VAL = temperatureValue(ctx, look.tempRow, t);
  else ctx.TEMP_VAL.reset();
  refreshOutput(ctx, selection, y, look.point);
}

}  // namespace vemtor
