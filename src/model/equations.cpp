#include "model/equations.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "model/environment.h"
#include "model/output_quantities.h"
#include "model/perturbation.h"
#include "model/rate_shapes.h"
#include "model/threshold_powers.h"

namespace vemtor {

namespace {

constexpr std::size_t kNumParams = 88;

std::string timeText(double t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", t);
  return buf;
}

}  // namespace

void equations(RunContext& ctx, double t, const std::vector<double>& y, std::vector<double>& dydt) {
  LD(ctx, t, ctx.LD_VAL);
  ctx.TEMP_VAL = TEMP(ctx, t);
  param_t(ctx, t, ctx.P);

  if (ctx.LD_VAL.empty())
    throw std::runtime_error(
        "Index exceeds matrix dimensions: no light value at t = " + timeText(t) +
        " h. The model is driven by the first light column of LD.txt, and this job has " +
        (ctx.HAS_LD < 0 ? std::string("an LD.txt without numbers")
                        : std::string("no light column (LD.txt missing or with times only)")) +
        ".");
  if (ctx.P.size() < kNumParams)
    throw std::runtime_error("Index exceeds matrix dimensions: the parameter vector has " +
                             std::to_string(ctx.P.size()) +
                             " entries, but the model reads P(1) to P(" +
                             std::to_string(kNumParams) + "): Params.txt must hold at least " +
                             std::to_string(kNumParams) + " numbers.");
  if (y.size() < kNumStates)
    throw std::runtime_error("Index exceeds matrix dimensions: the state vector has " +
                             std::to_string(y.size()) + " entries, but the model reads y(1) to y(" +
                             std::to_string(kNumStates) + "): a state needs " +
                             std::to_string(kNumStates) +
                             " values (States.txt, or each seed row of Data.txt in a refinement).");

  const double light = ctx.LD_VAL[0];
  double Dark = 1 - light;
  if (Dark < 0) Dark = 0;

  const double* const p = ctx.P.data();
  const double* const s = y.data();
  auto P = [p](int k) { return p[k - 1]; };
  auto Y = [s](int k) { return s[k - 1]; };

  dydt.resize(kNumStates);
  double* const d = dydt.data();

  // K^n of the eight Hill thresholds, kept while the parameters do not change.
  thread_local ThresholdPowers Kn;
  auto pw = [](double x, double n) { return std::pow(x, n); };

  // Chain 1: y(1), y(2), y(3), extra y(17).
  d[0] =
      RepOfPowers(pw(Y(16), P(4)), Kn(0, P(3), P(4))) *
          (light * (P(1) * Y(13) + P(2)) + ActOfPowers(P(5), pw(Y(9), P(6)), Kn(1, P(7), P(6)))) -
      Deg(Y(1), P(8), P(9));
  d[1] = P(79) * Y(17) + P(10) * Y(1) - P(11) * Y(2) + P(12) * Y(3) - Deg(Y(2), P(13), P(14));
  d[2] = P(11) * Y(2) - P(12) * Y(3) - Deg(Y(3), P(15), P(16));
  // Chain 2: y(4), y(5), y(6), extra y(18); darkness raises the removal of y(5) and y(6).
  d[3] = ActOfPowers(P(17), pw(Y(12), P(18)), Kn(2, P(19), P(18))) *
             RepOfPowers(pw(Y(3), P(21)), Kn(3, P(20), P(21))) -
         Deg(Y(4), P(22), P(23));
  d[4] = P(81) * Y(18) + P(24) * Y(4) - P(25) * Y(5) + P(26) * Y(6) -
         Deg(Y(5), Dark * P(27) + P(28), P(29));
  d[5] = P(25) * Y(5) - P(26) * Y(6) - Deg(Y(6), Dark * P(30) + P(31), P(32));
  // Chain 3: y(7), y(8), y(9), extra y(19).
  d[6] = ActOfPowers(P(33), pw(Y(6), P(34)), Kn(4, P(35), P(34))) - Deg(Y(7), P(36), P(37));
  d[7] = P(83) * Y(19) + P(38) * Y(7) - P(39) * Y(8) + P(40) * Y(9) - Deg(Y(8), P(41), P(42));
  d[8] = P(39) * Y(8) - P(40) * Y(9) - Deg(Y(9), P(43), P(44));
  // Chain 4: y(10), y(11), y(12), extra y(20).
  {
    const double K48n = Kn(5, P(48), P(50));
    d[9] = (light * P(45) * Y(13) + ((light * P(46) + P(47)) * K48n) / (K48n + pw(Y(6), P(50)))) *
               RepOfPowers(pw(Y(3), P(51)), Kn(6, P(49), P(51))) -
           Deg(Y(10), P(52), P(53));
  }
  d[10] = P(85) * Y(20) + P(54) * Y(10) - P(55) * Y(11) + P(56) * Y(12) - Deg(Y(11), P(57), P(58));
  d[11] = P(55) * Y(11) - P(56) * Y(12) - Deg(Y(12), P(59), P(60));
  // The light-sensitive state y(13): made in darkness, removed saturably and by light.
  d[12] = Dark * P(61) - Deg(Y(13), P(63), P(62)) - P(64) * light * Y(13);
  // Chain 5: y(14), y(15), y(16), extra y(21).
  d[13] = light * P(65) * Y(13) + ActOfPowers(P(67), pw(Y(3), P(66)), Kn(7, P(68), P(66))) -
          Deg(Y(14), P(69), P(70));
  d[14] = P(88) * Y(21) + P(71) * Y(14) - P(72) * Y(15) + P(73) * Y(16) - Deg(Y(15), P(74), P(75));
  d[15] = P(72) * Y(15) - P(73) * Y(16) - Deg(Y(16), P(76), P(77));
  // Extra source states.
  d[16] = P(78) - Deg(Y(17), P(8), P(9));
  d[17] = P(80) - Deg(Y(18), P(22), P(23));
  d[18] = P(82) - Deg(Y(19), P(36), P(37));
  d[19] = P(84) - Deg(Y(20), P(52), P(53));
  d[20] = P(87) - Deg(Y(21), P(69), P(70));

  refreshOutput(ctx, y, light, Dark);
}

}  // namespace vemtor
