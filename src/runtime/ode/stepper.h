#pragma once
// The interface between the integration driver and a method. The driver owns the time span,
// option checks, output calls and Refine points; a stepper owns its step-size (and order)
// control and its interpolant.
#include <string>

#include "runtime/ode/problem.h"

namespace rt::ode {

// What the driver hands a stepper at the start of an integration.
struct StepControl {
  double t0 = 0;
  double tEnd = 0;
  double direction = 1;  // +1 or -1: sign of tEnd - t0
  double hMax = 0;       // largest step magnitude (MaxStep, at most |tEnd - t0|)
  double relTol = 0;
  double absTol = 0;
};

enum class StepStatus {
  Ok,
  StepTooSmall,           // the step fell below the smallest step the time allows
  StepTooSmallNonFinite,  // ... while trial steps had non-finite error estimates
};

class Stepper {
 public:
  virtual ~Stepper() = default;

  // Starts at (t0, y0); f0 = f(t0, y0) is already evaluated.
  virtual void start(Problem& problem, const StepControl& control, const Vec& y0,
                     const Vec& f0) = 0;
  // Takes one accepted step toward tEnd, never past it, landing on tEnd exactly with the last.
  // Counts steps and failed steps in problem.stats.
  virtual StepStatus step() = 0;

  // The current point (the end of the last accepted step).
  virtual double t() const = 0;
  virtual const Vec& y() const = 0;
  // Start of the last accepted step.
  virtual double tPrev() const = 0;
  // The method's continuous solution at tq inside the last accepted step.
  virtual void interpolate(double tq, Vec& yq) const = 0;
};

}  // namespace rt::ode
