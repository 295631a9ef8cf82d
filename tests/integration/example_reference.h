#pragma once
// Runs a bundled example job's model (examples/<name>: Params.txt, States.txt, LD.txt,
// osc.ops) through the integration driver with a named method and measures the solution
// against the job's reference states (tests/data/<name>.reference.tsv, rows "t y1 .. y21").
// The solution at each reference time comes from the integrator's own continuous solution
// inside the step that contains it; the reference is never interpolated.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/number_rows.h"
#include "integration/breakpoints.h"
#include "job/run_context.h"
#include "model/equations.h"
#include "model/jacobian.h"
#include "runtime/ode/integrate.h"

namespace vemtor::testing {

// The errors of a solution at the reference rows of an example, in units of a tolerance pair.
struct ReferenceErrors {
  // Largest |y - y_ref| / (relTol * |y_ref| + absTol) over the compared rows and states.
  double maxScaledError = 0;
  double worstTime = 0;          // time of the row where it occurs
  std::size_t worstState = 0;    // state number (from 1) where it occurs
  std::size_t rowsCompared = 0;  // reference rows with 0 <= t <= hours
  // The same less the rounding of the result files to six decimals: largest
  // (|y - y_ref| - 5e-7) / (relTol * |y_ref| + absTol).
  double maxRowError = 0;
};

struct ExampleRun : ReferenceErrors {
  std::size_t outputPoints = 0;  // rows of the driver's result, the start included
  std::size_t outputCalls = 0;   // empty-flag calls of the output function
  rt::ode::Stats stats;          // work of the integration
};

namespace detail {

inline std::string examplePath(const std::string& example, const std::string& file) {
  return std::string(VEMTOR_EXAMPLES) + "/" + example + "/" + file;
}

}  // namespace detail

// The run context of an example job as the input readers would leave it.
inline RunContext exampleContext(const std::string& example) {
  RunContext ctx;
  ctx.PARAM_VALS = testing_support::numbersOfFile(detail::examplePath(example, "Params.txt"));
  for (double code : testing_support::numbersOfFile(detail::examplePath(example, "osc.ops")))
    ctx.OPREQUIRED.push_back(static_cast<int>(code));
  for (const auto& row : testing_support::numberRowsOfFile(detail::examplePath(example, "LD.txt")))
    ctx.LD_DEF.appendRow(row);
  ctx.HAS_LD = static_cast<double>(ctx.LD_DEF.cols()) - 1;
  ctx.OUTPUT.assign(ctx.OPREQUIRED.size(), 0.0);
  return ctx;
}

inline std::vector<double> exampleInitialState(const std::string& example) {
  return testing_support::numbersOfFile(detail::examplePath(example, "States.txt"));
}

// Compares a solution with the reference rows of an example in [0, hours] as an integration
// passes them, in units of (relTol, absTol).
class ReferenceMeasure {
 public:
  ReferenceMeasure(const std::string& example, double relTol, double absTol, double hours)
      : reference_(testing_support::exampleReference(example)),
        relTol_(relTol),
        absTol_(absTol),
        hours_(hours) {
    while (next_ < reference_.size() && reference_[next_][0] < 0) ++next_;
  }

  // Compares every row not yet compared with a time up to t (and up to hours); solutionAt(tr,
  // yq) gives the solution at the row's time tr into yq.
  template <class SolutionAt>
  void passTo(double t, SolutionAt&& solutionAt) {
    while (next_ < reference_.size() && reference_[next_][0] <= t &&
           reference_[next_][0] <= hours_) {
      solutionAt(reference_[next_][0], yq_);
      compare(reference_[next_], yq_);
      ++next_;
    }
  }
  const ReferenceErrors& errors() const { return errors_; }

 private:
  void compare(const std::vector<double>& ref, const std::vector<double>& y) {
    if (ref.size() != y.size() + 1)
      throw std::runtime_error("reference row at t = " + std::to_string(ref[0]) + " has " +
                               std::to_string(ref.size() - 1) + " states, the model " +
                               std::to_string(y.size()));
    ReferenceErrors& run = errors_;
    for (std::size_t i = 0; i < y.size(); ++i) {
      const double scale = relTol_ * std::abs(ref[i + 1]) + absTol_;
      const double e = std::abs(y[i] - ref[i + 1]) / scale;
      const double rowError = (std::abs(y[i] - ref[i + 1]) - 5e-7) / scale;
      if (!(rowError <= run.maxRowError)) run.maxRowError = rowError;
      if (!(e <= run.maxScaledError)) {  // a NaN also becomes the worst
        run.maxScaledError = e;
        run.worstTime = ref[0];
        run.worstState = i + 1;
      }
    }
    ++run.rowsCompared;
  }

  testing_support::NumberRows reference_;
  double relTol_, absTol_, hours_;
  std::size_t next_ = 0;  // first reference row not yet compared
  std::vector<double> yq_;
  ReferenceErrors errors_;
};

// Integrates the example over [0, hours] with the method's tolerances (relTol, absTol), landing
// on the job's breakpoints and with the model's Jacobian for the methods that need one, as a
// job's run does, and compares with its reference rows in units of (unitRelTol, unitAbsTol), by
// default the same. Without recording (record false) there is no output function.
inline ExampleRun runExample(const std::string& example, const std::string& method, double relTol,
                             double absTol, double maxStep, int refine, double hours = 240,
                             bool record = true, double unitRelTol = 0, double unitAbsTol = 0) {
  const std::vector<double> y0 = exampleInitialState(example);
  RunContext ctx = exampleContext(example);
  ReferenceMeasure measure(example, unitRelTol > 0 ? unitRelTol : relTol,
                           unitRelTol > 0 ? unitAbsTol : absTol, hours);
  measure.passTo(0.0, [&](double, std::vector<double>& yq) { yq = y0; });

  ExampleRun run;
  rt::ode::Options options;
  options.RelTol = relTol;
  options.AbsTol = absTol;
  options.MaxStep = maxStep;
  options.Refine = refine;
  options.Breakpoints = segmentBreakpoints(jobBreakpoints(ctx), 0.0, hours);
  if (record)
    options.OutputFcn = [&run](double, const std::vector<double>&, const std::string& flag) {
      if (flag.empty()) ++run.outputCalls;
      return 0;
    };
  options.onStep = [&](const rt::ode::Stepper& s) {
    measure.passTo(s.t(), [&](double tr, std::vector<double>& yq) {
      if (tr == s.t()) yq = s.y();
      else s.interpolate(tr, yq);
    });
  };
  auto rhs = [&ctx](double t, const std::vector<double>& y, std::vector<double>& dydt) {
    equations(ctx, t, y, dydt);
  };
  options.Jacobian = [&ctx](double t, const std::vector<double>& y, rt::DenseMatrix& J) {
    modelJacobian(ctx, t, y, J);
  };
  const rt::ode::Result result = rt::ode::integrate(method, rhs, 0.0, hours, y0, options);
  static_cast<ReferenceErrors&>(run) = measure.errors();
  run.outputPoints = result.t.size();
  run.stats = result.stats;
  return run;
}

}  // namespace vemtor::testing
