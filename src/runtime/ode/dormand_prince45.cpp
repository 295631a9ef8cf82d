// "ode45": the Dormand-Prince 5(4) pair with local extrapolation and first-same-as-last
// stages; the continuous solution inside a step is its fourth-order dense output.
#include <memory>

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

class DormandPrince45 final : public EmbeddedRungeKutta {
 public:
  DormandPrince45() : EmbeddedRungeKutta(kPair) {}

  // Cubic Hermite interpolation of the step's end values and slopes, plus a quartic
  // correction built from the stages, which lifts it to fourth order.
  void interpolate(double tq, Vec& yq) const override {
    const std::size_t n = size();
    const double h = stepH();
    const double theta = (tq - tPrev()) / h;
    const double theta1 = 1.0 - theta;
    const Vec& y0 = yPrevious();
    const Vec& y1 = y();
    const Vec &k1 = stage(0), &k3 = stage(2), &k4 = stage(3), &k5 = stage(4), &k6 = stage(5),
              &k7 = stage(6);
    yq.resize(n);
    for (std::size_t m = 0; m < n; ++m) {
      const double dy = y1[m] - y0[m];
      const double r3 = h * k1[m] - dy;
      const double r4 = dy - h * k7[m] - r3;
      const double r5 =
          h * (kD1 * k1[m] + kD3 * k3[m] + kD4 * k4[m] + kD5 * k5[m] + kD6 * k6[m] + kD7 * k7[m]);
      yq[m] = y0[m] + theta * (dy + theta1 * (r3 + theta * (r4 + theta1 * r5)));
    }
  }
};

}  // namespace

std::unique_ptr<Stepper> makeDormandPrince45() { return std::make_unique<DormandPrince45>(); }

}  // namespace rt::ode
