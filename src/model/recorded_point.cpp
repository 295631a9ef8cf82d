#include "model/recorded_point.h"

#include "model/environment.h"
#include "model/model_point.h"
#include "model/output_quantities.h"

namespace vemtor {

void recordPoint(RunContext& ctx, double t, const std::vector<double>& y) {
  PointLookup look;
  lookUpPoint(ctx, t, y.size(), look);
  // The lookup found a light row with at least one light value; the schedule's rows are stored.
  const Matrix& ld = ctx.LD_DEF;
  if (const double* row = look.ldRow ? ld.storedRow(look.ldRow) : nullptr)
    ctx.LD_VAL.assign(row + 1, row + ld.cols());
  else lightValues(ctx, look.ldRow, ctx.LD_VAL);
  ctx.TEMP_VAL = temperatureValue(ctx, look.tempRow, t);
  refreshOutput(ctx, outputSelection(ctx.OPREQUIRED), y, look.point);
}

}  // namespace vemtor
