#include "model/equations.h"

#include "model/derivatives.h"
#include "model/model_point.h"
#include "model/state_powers.h"

namespace vemtor {

void equations(RunContext& ctx, double t, const std::vector<double>& y, std::vector<double>& dydt) {
  PointLookup look;
  lookUpPoint(ctx, t, y.size(), look);
  const ModelPoint& in = look.point;

  // The powers are formed where they are kept for a Jacobian at this point.
  StatePowerCall& powers = openStatePowers();
  for (std::size_t i = 0; i < kStatePowers; ++i) {
    powers.x[i] = y[kStatePowerSites[i].base - 1];
    powers.n[i] = in.p[kStatePowerSites[i].exponent - 1];
  }
  const double* const xn = formStatePowers();

  dydt.resize(kNumStates);
  derivatives(in, y.data(), xn, dydt.data());
}

}  // namespace vemtor
