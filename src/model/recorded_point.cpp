#include "model/recorded_point.h"

#include "model/environment.h"
#include "model/model_point.h"
#include "model/output_quantities.h"

namespace vemtor {

void recordPoint(RunContext& ctx, double t, const std::vector<double>& y) {
  PointLookup look;
  lookUpPoint(ctx, t, y.size(), look);
  lightValues(ctx, look.ldRow, ctx.LD_VAL);
  ctx.TEMP_VAL = temperatureValue(ctx, look.tempRow, t);
  refreshOutput(ctx, y, look.point);
}

}  // namespace vemtor
