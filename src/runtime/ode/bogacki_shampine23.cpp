// "ode23": the Bogacki-Shampine 3(2) pair with local extrapolation and first-same-as-last
// stages; the continuous solution inside a step is the cubic Hermite interpolant of the
// step's end values and slopes.
#include <cstddef>
#include <memory>

#include "runtime/linalg/lanes.h"
#include "runtime/linalg/vector_clones.h"
#include "runtime/ode/embedded_runge_kutta.h"
#include "runtime/ode/methods.h"

namespace rt::ode {

namespace {

RungeKuttaPair bogackiShampine() {
  RungeKuttaPair p;
  p.stages = 4;
  p.errorOrder = 2;
  p.c = {0.0, 1.0 / 2, 3.0 / 4, 1.0};
  p.a[1] = {1.0 / 2};
  p.a[2] = {0.0, 3.0 / 4};
  p.b = {2.0 / 9, 1.0 / 3, 4.0 / 9, 0.0};
  p.a[3] = p.b;
  // Third-order weights minus the embedded second-order ones (7/24, 1/4, 1/3, 1/8).
  p.e = {-5.0 / 72, 1.0 / 12, 1.0 / 9, -1.0 / 8};
  return p;
}

const RungeKuttaPair kPair = bogackiShampine();

// yq = h00 y0 + h h10 f0 + h01 y1 + h h11 f1, the Hermite basis weights at the point.
RT_VECTOR_CLONES void hermite(std::size_t n, double h00, double hh10, double h01, double hh11,
                              const double* y0, const double* f0, const double* y1,
                              const double* f1, double* yq) {
  using lanes::load;
  lanes::forLanes(n, [&]<class V>(std::size_t m) {
    lanes::store(yq + m, h00 * load<V>(y0 + m) + hh10 * load<V>(f0 + m) + h01 * load<V>(y1 + m) +
                             hh11 * load<V>(f1 + m));
  });
}

class BogackiShampine23 final : public EmbeddedRungeKutta {
 public:
  BogackiShampine23() : EmbeddedRungeKutta(kPair) {}

  void interpolate(double tq, Vec& yq) const override {
    const std::size_t n = size();
    const double h = stepH();
    const double s = (tq - tPrev()) / h;
    const double s2 = s * s, s3 = s2 * s;
    const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s;
    const double h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    yq.resize(n);
    hermite(n, h00, h * h10, h01, h * h11, yPrevious().data(), stage(0).data(), y().data(),
            stage(3).data(), yq.data());
  }
};

}  // namespace

std::unique_ptr<Stepper> makeBogackiShampine23() { return std::make_unique<BogackiShampine23>(); }

}  // namespace rt::ode
