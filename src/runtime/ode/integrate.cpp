#include "runtime/ode/integrate.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "runtime/control/stop_request.h"
#include "runtime/numeric/finite.h"
#include "runtime/ode/breakpoints.h"
#include "runtime/ode/step_size.h"
#include "runtime/text/number_text.h"

namespace rt::ode {

namespace {

// The flag of the output calls after "init", formed once rather than at every call.
const std::string kNoFlag;

[[noreturn]] void fail(std::string_view method, const std::string& what) {
  throw std::runtime_error(std::string(method) + ": " + what);
}

std::string num(double v) { return rt::numberText(v); }

std::string spanText(double t0, double tEnd) {
  std::string s = "[";
  s += num(t0);
  s += ' ';
  s += num(tEnd);
  s += ']';
  return s;
}

double positiveFinite(std::string_view method, const char* name, const std::optional<double>& v,
                      double fallback) {
  if (!v) return fallback;
  if (!std::isfinite(*v) || *v <= 0)
    fail(method,
         std::string("option ") + name + " must be a positive finite number, not " + num(*v) + ".");
  return *v;
}

}  // namespace

Result integrate(std::string_view method, const Rhs& f, double t0, double tEnd, const Vec& y0,
                 const Options& options) {
  std::unique_ptr<Stepper> stepper = makeStepper(method);
  if (!stepper) fail(method, "no such integration method.");

  if (!std::isfinite(t0) || !std::isfinite(tEnd))
    fail(method, "the time span " + spanText(t0, tEnd) + " must have finite ends.");
  if (t0 == tEnd) fail(method, "the time span " + spanText(t0, tEnd) + " must have distinct ends.");
  const double span = std::abs(tEnd - t0);
  if (!std::isfinite(span))
    fail(method, "the time span " + spanText(t0, tEnd) + " is too long to integrate.");

  StepControl control;
  control.t0 = t0;
  control.tEnd = tEnd;
  control.direction = tEnd > t0 ? 1.0 : -1.0;
  control.relTol =
      std::max(positiveFinite(method, "RelTol", options.RelTol, 1e-3), kSmallestRelTol);
  control.absTol = positiveFinite(method, "AbsTol", options.AbsTol, 1e-6);
  // (A span shorter than the smallest step its times allow is one step, which lands on its end;
  // the default largest step is never below either.)
  const double hFloor = minStep(std::max(std::abs(t0), std::abs(tEnd)));
  double maxStep = std::max(span / 10.0, std::min(span, hFloor));
  if (options.MaxStep) {
    if (std::isnan(*options.MaxStep) || *options.MaxStep <= 0)
      fail(method, "option MaxStep must be a positive number, not " + num(*options.MaxStep) + ".");
    maxStep = *options.MaxStep;
  }
  control.hMax = std::min(maxStep, span);
  // A largest step that the time grid cannot resolve would never reach the end.
  if (control.hMax < hFloor && control.hMax < span)
    fail(method, "option MaxStep " + num(maxStep) + " is below the smallest step " + num(hFloor) +
                     " that the time span " + spanText(t0, tEnd) + " allows.");
  int refine = 1;
  if (options.Refine) {
    const double r = *options.Refine;
    if (!std::isfinite(r) || r < 1 || r != std::floor(r) || r > kMaxRefine)
      fail(method, "option Refine must be a whole number from 1 to " +
                       std::to_string(static_cast<long>(kMaxRefine)) + ", not " + num(r) + ".");
    refine = static_cast<int>(r);
  }
  if (std::size_t i = firstNonFinite(y0))
    fail(method, "the initial state at t = " + num(t0) + " is not finite (value " +
                     std::to_string(i) + " is " + num(y0[i - 1]) + ").");

  Breakpoints stops;
  try {
    stops = Breakpoints(options.Breakpoints, t0, tEnd);
  } catch (const std::invalid_argument& e) {
    fail(method, std::string("option Breakpoints: ") + e.what() + ".");
  }
  const std::size_t n = y0.size();
  // Every evaluation sees f on the current step's side of the breakpoint ahead.
  Problem problem(f, n, options.Jacobian);
  problem.evaluateWithin(stops.window());
  Vec f0(n);
  problem.eval(t0, y0, f0);
  if (std::size_t i = firstNonFinite(f0))
    fail(method, "the derivative at the start time " + num(t0) + " is not finite (derivative " +
                     std::to_string(i) + " is " + num(f0[i - 1]) + ").");

  Result result;
  result.t.push_back(t0);
  result.y.push_back(y0);
  result.points = 1;
  if (options.OutputFcn) options.OutputFcn(t0, y0, "init");

  double lastStep = 0;  // length of the step whose points are being emitted
  auto emit = [&](double t, const Vec& y) {
    if (result.points >= options.maxPoints)
      fail(method, "at t = " + num(t) + " the integration has reached " +
                       std::to_string(options.maxPoints) +
                       " points (steps times Refine), the most one integration may take (the "
                       "last step was " +
                       num(lastStep) +
                       " long; a step far below MaxStep means the solution changes abruptly or "
                       "is near a singularity there): raise MaxStep or RelTol, or lower Refine.");
    if (options.OutputFcn) options.OutputFcn(t, y, kNoFlag);
    ++result.points;
    if (options.keepStates) {
      result.t.push_back(t);
      result.y.push_back(y);
    } else {
      result.t.back() = t;
    }
  };

  stepper->start(problem, control, y0, f0);
  if (const auto b = stops.next()) stepper->stopAt(*b);
  Vec yq(n), fb(n);
  while (stepper->t() != tEnd) {
    throwIfStopRequested(
        [&] { return std::string(method) + " stopped at t = " + num(stepper->t()); });
    const StepStatus status = stepper->step();
    if (status != StepStatus::Ok) {
      const double t = stepper->t();
      std::string why = "at t = " + num(t) + " the step size fell below the smallest step (" +
                        num(minStep(t)) + ") that the time allows";
      why += status == StepStatus::StepTooSmallNonFinite ? ": the derivative was not finite."
                                                         : ": the tolerances cannot be met.";
      fail(method, why);
    }
    if (options.onStep) options.onStep(*stepper);
    const double ta = stepper->tPrev();
    const double tb = stepper->t();
    lastStep = std::abs(tb - ta);
    double tEmitted = ta;
    for (int k = 1; k < refine; ++k) {
      const double tq = ta + (tb - ta) * (static_cast<double>(k) / refine);
      // A step a few units in the last place long (one that lands on a breakpoint just
      // ahead) has fewer distinct times between its ends than Refine asks for.
      if ((tq - tEmitted) * control.direction <= 0 || tq == tb) continue;
      tEmitted = tq;
      stepper->interpolate(tq, yq);
      emit(tq, yq);
    }
    if (!stops.at(tb)) {
      emit(tb, stepper->y());
      continue;
    }
    // On a breakpoint: the method restarts there from f on the side the next steps integrate.
    stops.pass();
    problem.evaluateWithin(stops.window());
    const Vec yb = stepper->y();
    emit(tb, yb);
    if (tb == tEnd) break;
    problem.eval(tb, yb, fb);
    stepper->restart(tb, yb, fb);
    stepper->stopAt(stops.next().value_or(tEnd));
  }
  // Without keepStates the one state kept is the last, the stepper's own (a restart takes the
  // state it ends on), beside the last time.
  if (!options.keepStates) result.y.back() = stepper->y();
  result.stats = problem.stats;
  return result;
}

}  // namespace rt::ode
