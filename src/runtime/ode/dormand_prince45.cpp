// "ode45": the Dormand-Prince 5(4) pair with local extrapolation and first-same-as-last
// stages; the continuous solution inside a step is its fourth-order dense output.
#include <array>
#include <cstddef>
#include <memory>

#include "runtime/linalg/lanes.h"
#include "runtime/linalg/vector_clones.h"
#include "runtime/ode/embedded_runge_kutta.h"
#include "runtime/ode/methods.h"

namespace rt::ode {

namespace {

RungeKuttaPair dormandPrince() {
  RungeKuttaPair p;
  p.stages = 7;
  p.errorOrder = 4;
  p.c = {0.0, 1.0 / 5, 3.0 / 10, 4.0 / 5, 8.0 / 9, 1.0, 1.0};
  p.a[1] = {1.0 / 5};
  p.a[2] = {3.0 / 40, 9.0 / 40};
  p.a[3] = {44.0 / 45, -56.0 / 15, 32.0 / 9};
  p.a[4] = {19372.0 / 6561, -25360.0 / 2187, 64448.0 / 6561, -212.0 / 729};
  p.a[5] = {9017.0 / 3168, -355.0 / 33, 46732.0 / 5247, 49.0 / 176, -5103.0 / 18656};
  p.b = {35.0 / 384, 0.0, 500.0 / 1113, 125.0 / 192, -2187.0 / 6784, 11.0 / 84, 0.0};
  p.a[6] = p.b;
  // Fifth-order weights minus the embedded fourth-order ones.
  p.e = {71.0 / 57600, 0.0, -71.0 / 16695, 71.0 / 1920, -17253.0 / 339200, 22.0 / 525, -1.0 / 40};
  return p;
}

const RungeKuttaPair kPair = dormandPrince();

// Weights of the fourth-order dense output's correction term.
constexpr double kD1 = -12715105075.0 / 11282082432.0;
constexpr double kD3 = 87487479700.0 / 32700410799.0;
constexpr double kD4 = -10690763975.0 / 1880347072.0;
constexpr double kD5 = 701980252875.0 / 199316789632.0;
constexpr double kD6 = -1453857185.0 / 822651844.0;
constexpr double kD7 = 69997945.0 / 29380423.0;

// The dense output at theta = (tq - t0) / h from the step's end values y0, y1 and its stages
// k1 .. k7 (k2 has no weight).
RT_VECTOR_CLONES void denseOutput(std::size_t n, double h, double theta, const double* y0,
                                  const double* y1, const double* const* k, double* yq) {
  using lanes::load;
  const double theta1 = 1.0 - theta;
  const double *k1 = k[0], *k3 = k[2], *k4 = k[3], *k5 = k[4], *k6 = k[5], *k7 = k[6];
  lanes::forLanes(n, [&]<class V>(std::size_t m) {
    const V y0m = load<V>(y0 + m), k1m = load<V>(k1 + m), k7m = load<V>(k7 + m);
    const V dy = load<V>(y1 + m) - y0m;
    const V r3 = h * k1m - dy;
    const V r4 = dy - h * k7m - r3;
    const V r5 = h * (kD1 * k1m + kD3 * load<V>(k3 + m) + kD4 * load<V>(k4 + m) +
                      kD5 * load<V>(k5 + m) + kD6 * load<V>(k6 + m) + kD7 * k7m);
    lanes::store(yq + m, y0m + theta * (dy + theta1 * (r3 + theta * (r4 + theta1 * r5))));
  });
}

class DormandPrince45 final : public EmbeddedRungeKutta {
 public:
  DormandPrince45() : EmbeddedRungeKutta(kPair) {}

  // Cubic Hermite interpolation of the step's end values and slopes, plus a quartic
  // correction built from the stages, which lifts it to fourth order.
  void interpolate(double tq, Vec& yq) const override {
    const double h = stepH();
    const std::array<const double*, 7> k = {stage(0).data(), stage(1).data(), stage(2).data(),
                                            stage(3).data(), stage(4).data(), stage(5).data(),
                                            stage(6).data()};
    yq.resize(size());
    denseOutput(size(), h, (tq - tPrev()) / h, yPrevious().data(), y().data(), k.data(), yq.data());
  }
};

}  // namespace

std::unique_ptr<Stepper> makeDormandPrince45() { return std::make_unique<DormandPrince45>(); }

}  // namespace rt::ode
