#pragma once
// Explicit embedded Runge-Kutta pairs with first-same-as-last stages and local extrapolation:
// the step advances with the higher-order solution, the lower-order one only estimates the
// error. The tableau and the continuous solution come from the concrete method.
#include <array>
#include <cstddef>
#include <vector>

#include "runtime/ode/stepper.h"

namespace rt::ode {

// Coefficients of an explicit pair of s stages whose last stage is evaluated at the new
// solution (a[s-1][j] == b[j], c[s-1] == 1), so it is the first stage of the next step.
struct RungeKuttaPair {
  static constexpr std::size_t kMaxStages = 7;
  std::size_t stages = 0;
  std::array<double, kMaxStages> c{};
  std::array<std::array<double, kMaxStages>, kMaxStages> a{};  // a[i][j], j < i
  std::array<double, kMaxStages> b{};                          // the solution that advances
  std::array<double, kMaxStages> e{};                          // b minus the embedded weights
  int errorOrder = 0;  // the local error estimate behaves like h^(errorOrder + 1)
};

class EmbeddedRungeKutta : public Stepper {
 public:
  explicit EmbeddedRungeKutta(const RungeKuttaPair& pair) : pair_(pair) {}
  // The stage pointers point into the stepper's own stage store.
  EmbeddedRungeKutta(const EmbeddedRungeKutta&) = delete;
  EmbeddedRungeKutta& operator=(const EmbeddedRungeKutta&) = delete;

 protected:
  // The last accepted step: from (tPrev, yPrev) over the signed step h, with its stages
  // (stage 0 is the derivative at the start, the last stage the derivative at the end).
  double stepH() const { return h_; }
  const Vec& yPrevious() const { return yPrev_; }
  const Vec& stage(std::size_t i) const { return *k_[i]; }
  std::size_t size() const { return y_.size(); }

 private:
  void begin(const Vec& f0) override;
  void resume(const Vec& f) override;
  TrialResult attempt(const Trial& trial) override;
  void commit(const Trial& trial) override;
  double sizeAfterAcceptance(const Trial& trial, const TrialResult& result,
                             const Rejections& rejections) override;
  double sizeAfterRejection(const Trial& trial, const TrialResult& result,
                            const Rejections& rejections) override;

  const RungeKuttaPair& pair_;
  double h_ = 0;  // the last accepted step
  Vec yStage_;
  // 2s - 1 stage vectors: s for the last accepted step, s - 1 for the trial, whose first stage
  // is the accepted step's last one (first same as last), so a step copies no stage.
  std::vector<Vec> stageStore_;
  std::array<Vec*, RungeKuttaPair::kMaxStages> k_{};     // stages of the last accepted step
  std::array<Vec*, RungeKuttaPair::kMaxStages> kTry_{};  // stages of the trial step
};

}  // namespace rt::ode
