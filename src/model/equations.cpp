#include "model/equations.h"

#include "model/derivatives.h"
#include "model/model_point.h"
#include "model/state_powers.h"

namespace vemtor {

void equations(RunContext& ctx, double t, const std::vector<double>& y, std::vector<double>& dydt) {
  PointLookup look;
  lookUpPoint(ctx, t, y.size(), look);
  const ModelPoint& in = look.point;

  double x[kStatePowers], n[kStatePowers], xn[kStatePowers];
  for (std::size_t i = 0; i < kStatePowers; ++i) {
    x[i] = y[kStatePowerSites[i].base - 1];
    n[i] = in.p[kStatePowerSites[i].exponent - 1];
  }
  statePowers(x, n, xn);

  dydt.resize(kNumStates);
  derivatives(in, y.data(), xn, dydt.data());
}

}  // namespace vemtor
