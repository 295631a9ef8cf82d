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

  void start(Problem& problem, const StepControl& control, const Vec& y0, const Vec& f0) override;
  StepStatus step() override;

  double t() const override { return t_; }
  const Vec& y() const override { return y_; }
  double tPrev() const override { return tPrev_; }

 protected:
  // The last accepted step: from (tPrev, yPrev) over the signed step h, with its stages
  // (stage 0 is the derivative at the start, the last stage the derivative at the end).
  double stepH() const { return h_; }
  const Vec& yPrev() const { return yPrev_; }
  const Vec& stage(std::size_t i) const { return k_[i]; }
  std::size_t size() const { return y_.size(); }

 private:
  const RungeKuttaPair& pair_;
  Problem* problem_ = nullptr;
  StepControl control_;
  double t_ = 0, tPrev_ = 0, h_ = 0;
  double absh_ = 0;  // magnitude of the next trial step
  Vec y_, yPrev_, yNew_, yStage_, err_;
  std::vector<Vec> k_;     // stages of the last accepted step
  std::vector<Vec> kTry_;  // stages of the trial step
};

}  // namespace rt::ode
