#include "runtime/ode/integrate.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "runtime/ode/step_size.h"

namespace rt::ode {

namespace {

[[noreturn]] void fail(std::string_view method, const std::string& what) {
  throw std::runtime_error(std::string(method) + ": " + what);
}

std::string num(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

double positiveFinite(std::string_view method, const char* name, const std::optional<double>& v,
                      double fallback) {
  if (!v) return fallback;
  if (!std::isfinite(*v) || *v <= 0)
    fail(method, std::string("option ") + name + " must be a positive finite number, not " +
                     num(*v) + ".");
  return *v;
}

}  // namespace

Result integrate(std::string_view method, const Rhs& f, double t0, double tEnd, const Vec& y0,
                 const Options& options) {
  std::unique_ptr<Stepper> stepper = makeStepper(method);
  if (!stepper) fail(method, "no such integration method.");

  if (!std::isfinite(t0) || !std::isfinite(tEnd))
    fail(method, "the time span [" + num(t0) + " " + num(tEnd) + "] must have finite ends.");
  if (t0 == tEnd)
    fail(method, "the time span [" + num(t0) + " " + num(tEnd) + "] must have distinct ends.");
  for (double v : y0)
    if (!std::isfinite(v)) fail(method, "the initial state holds a value that is not finite.");

  const double span = std::abs(tEnd - t0);
  StepControl control;
  control.t0 = t0;
  control.tEnd = tEnd;
  control.direction = tEnd > t0 ? 1.0 : -1.0;
  control.relTol = positiveFinite(method, "RelTol", options.RelTol, 1e-3);
  control.absTol = positiveFinite(method, "AbsTol", options.AbsTol, 1e-6);
  double maxStep = span / 10.0;
  if (options.MaxStep) {
    if (std::isnan(*options.MaxStep) || *options.MaxStep <= 0)
      fail(method, "option MaxStep must be a positive number, not " + num(*options.MaxStep) + ".");
    maxStep = *options.MaxStep;
  }
  control.hMax = std::min(maxStep, span);
  int refine = 1;
  if (options.Refine) {
    const double r = *options.Refine;
    if (!std::isfinite(r) || r < 1 || r != std::floor(r) || r > 1e6)
      fail(method, "option Refine must be a whole number of at least 1, not " + num(r) + ".");
    refine = static_cast<int>(r);
  }

  const std::size_t n = y0.size();
  Problem problem(f, n);
  Vec f0(n);
  problem.eval(t0, y0, f0);
  for (double v : f0)
    if (!std::isfinite(v))
      fail(method, "the derivative at the start time " + num(t0) + " is not finite.");

  Result result;
  result.t.push_back(t0);
  result.y.push_back(y0);
  if (options.OutputFcn) options.OutputFcn(t0, y0, "init");

  Vec scratch(n);
  // Every output call sees the model evaluated at exactly its point.
  auto emit = [&](double t, const Vec& y) {
    if (options.OutputFcn) {
      if (!problem.lastEvalAt(t, y)) problem.eval(t, y, scratch);
      options.OutputFcn(t, y, "");
    }
    result.t.push_back(t);
    result.y.push_back(y);
  };

  stepper->start(problem, control, y0, f0);
  Vec yq(n);
  while (stepper->t() != tEnd) {
    const StepStatus status = stepper->step();
    if (status != StepStatus::Ok) {
      std::string why = "step size fell below the smallest step allowed at t = " +
                        num(stepper->t()) + " (" + num(minStep(stepper->t())) + ")";
      why += status == StepStatus::StepTooSmallNonFinite
                 ? ": the derivative was not finite."
                 : ": the tolerances cannot be met.";
      fail(method, why);
    }
    if (options.onStep) options.onStep(*stepper);
    const double ta = stepper->tPrev();
    const double tb = stepper->t();
    for (int k = 1; k < refine; ++k) {
      const double tq = ta + (tb - ta) * (static_cast<double>(k) / refine);
      stepper->interpolate(tq, yq);
      emit(tq, yq);
    }
    emit(tb, stepper->y());
  }
  result.stats = problem.stats;
  return result;
}

}  // namespace rt::ode
