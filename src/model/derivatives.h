#pragma once
// The model's 21 derivatives, written once over the number type T of the state: double for
// the evaluations, a dual number for the exact Jacobian (model/jacobian.h) and a dependency set
// for its sparsity. Parameters, light and darkness are doubles. The grouping of every formula
// is its evaluation order; in double it is the model's own arithmetic, bit for bit.
#include <cstddef>

#include "model/rate_shapes.h"
#include "model/state_powers.h"

namespace vemtor {

constexpr std::size_t kNumStates = 21;
constexpr std::size_t kNumParams = 88;  // P(1) to P(88); entries beyond are never read

// A power x^n of the equations: base (a state, or a threshold parameter) and exponent
// parameter, numbered from 1.
struct PowerSite {
  int base;
  int exponent;
};

// The state-dependent powers y(base)^P(exponent), formed together (model/state_powers.h).
enum StatePower : std::size_t { kY16P4, kY9P6, kY12P18, kY3P21, kY6P34, kY6P50, kY3P51, kY3P66 };
constexpr PowerSite kStatePowerSites[kStatePowers] = {{16, 4}, {9, 6},  {12, 18}, {3, 21},
                                                      {6, 34}, {6, 50}, {3, 51},  {3, 66}};

// The threshold powers P(base)^P(exponent), which depend on the parameters alone.
enum ThresholdPower : std::size_t {
  kP3P4,
  kP7P6,
  kP19P18,
  kP20P21,
  kP35P34,
  kP48P50,
  kP49P51,
  kP68P66
};
constexpr std::size_t kThresholdPowers = 8;
constexpr int kThresholdBases[kThresholdPowers] = {3, 7, 19, 20, 35, 48, 49, 68};
constexpr int kThresholdExponents[kThresholdPowers] = {4, 6, 18, 21, 34, 50, 51, 66};

// Everything an evaluation at one time point reads besides the state.
struct ModelPoint {
  const double* p = nullptr;   // P(1) to P(88) in force
  const double* Kn = nullptr;  // the threshold powers of these parameters
  double light = 0;            // first light value, unclamped
  double Dark = 0;             // 1 - light, but not below 0
};

// d[0..20] = dydt(1..21) at the state y[0..20], given the state powers xn (StatePower order).
template <class T>
constexpr void derivatives(const ModelPoint& in, const T* y, const T* xn, T* d) {
  const double* const p = in.p;
  auto P = [p](int k) { return p[k - 1]; };
  auto Y = [y](int k) -> const T& { return y[k - 1]; };
  const double* const Kn = in.Kn;
  const double light = in.light;
  const double Dark = in.Dark;

  // Chain 1: y(1), y(2), y(3), extra y(17).
  d[0] = RepOfPowers(xn[kY16P4], Kn[kP3P4]) *
             (light * (P(1) * Y(13) + P(2)) + ActOfPowers(P(5), xn[kY9P6], Kn[kP7P6])) -
         Deg(Y(1), P(8), P(9));
  d[1] = P(79) * Y(17) + P(10) * Y(1) - P(11) * Y(2) + P(12) * Y(3) - Deg(Y(2), P(13), P(14));
  d[2] = P(11) * Y(2) - P(12) * Y(3) - Deg(Y(3), P(15), P(16));
  // Chain 2: y(4), y(5), y(6), extra y(18); darkness raises the removal of y(5) and y(6).
  d[3] = ActOfPowers(P(17), xn[kY12P18], Kn[kP19P18]) * RepOfPowers(xn[kY3P21], Kn[kP20P21]) -
         Deg(Y(4), P(22), P(23));
  d[4] = P(81) * Y(18) + P(24) * Y(4) - P(25) * Y(5) + P(26) * Y(6) -
         Deg(Y(5), Dark * P(27) + P(28), P(29));
  d[5] = P(25) * Y(5) - P(26) * Y(6) - Deg(Y(6), Dark * P(30) + P(31), P(32));
  // Chain 3: y(7), y(8), y(9), extra y(19).
  d[6] = ActOfPowers(P(33), xn[kY6P34], Kn[kP35P34]) - Deg(Y(7), P(36), P(37));
  d[7] = P(83) * Y(19) + P(38) * Y(7) - P(39) * Y(8) + P(40) * Y(9) - Deg(Y(8), P(41), P(42));
  d[8] = P(39) * Y(8) - P(40) * Y(9) - Deg(Y(9), P(43), P(44));
  // Chain 4: y(10), y(11), y(12), extra y(20).
  d[9] = (light * P(45) * Y(13) +
          ((light * P(46) + P(47)) * Kn[kP48P50]) / (Kn[kP48P50] + xn[kY6P50])) *
             RepOfPowers(xn[kY3P51], Kn[kP49P51]) -
         Deg(Y(10), P(52), P(53));
  d[10] = P(85) * Y(20) + P(54) * Y(10) - P(55) * Y(11) + P(56) * Y(12) - Deg(Y(11), P(57), P(58));
  d[11] = P(55) * Y(11) - P(56) * Y(12) - Deg(Y(12), P(59), P(60));
  // The light-sensitive state y(13): made in darkness, removed saturably and by light.
  d[12] = Dark * P(61) - Deg(Y(13), P(63), P(62)) - P(64) * light * Y(13);
  // Chain 5: y(14), y(15), y(16), extra y(21).
  d[13] = light * P(65) * Y(13) + ActOfPowers(P(67), xn[kY3P66], Kn[kP68P66]) -
          Deg(Y(14), P(69), P(70));
  d[14] = P(88) * Y(21) + P(71) * Y(14) - P(72) * Y(15) + P(73) * Y(16) - Deg(Y(15), P(74), P(75));
  d[15] = P(72) * Y(15) - P(73) * Y(16) - Deg(Y(16), P(76), P(77));
  // Extra source states.
  d[16] = P(78) - Deg(Y(17), P(8), P(9));
  d[17] = P(80) - Deg(Y(18), P(22), P(23));
  d[18] = P(82) - Deg(Y(19), P(36), P(37));
  d[19] = P(84) - Deg(Y(20), P(52), P(53));
  d[20] = P(87) - Deg(Y(21), P(69), P(70));
}

}  // namespace vemtor
