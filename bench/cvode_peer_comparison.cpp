// Work at equal accuracy: SUNDIALS CVODE's BDF method (Newton iteration, dense direct solver,
// with its difference-quotient Jacobian and with the model's) and our "ode15s" (with the model's
// Jacobian, as a job runs it) on the same model and example jobs, 240 h,
// MaxStep 1, without output calls, both landing on the job's breakpoints (light switches) and
// restarting there. For each tolerance pair (R, A) of the jobs (1e-6, 1e-8) and
// (1e-4, 1e-7), both run at (s R, s A) for a few factors s, and every solution is measured against
// the job's reference states (through the method's own interpolant) in units of (R, A): the row
// error (|y - y_ref| - 5e-7) / (A + R |y_ref|), largest over rows and states. Prints one line per
// run. A benchmark peer only, built when the SUNDIALS development files are there; neither the
// program nor its tests use it.
#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "../tests/integration/example_reference.h"
#include "integration/breakpoints.h"
#include "model/jacobian.h"

namespace {

struct Job {
  vemtor::RunContext ctx;
  std::vector<double> y;
  std::vector<double> dydt;
  double segmentEnd = 0;  // the breakpoint the integration is heading for
  // The time at which the schedules are looked up: at the breakpoint itself, the double before
  // it, so that the steps ending there see the schedule of their own side, as ours do.
  double lookupTime(double t) const { return t == segmentEnd ? std::nextafter(t, -HUGE_VAL) : t; }
};

int rhs(sunrealtype t, N_Vector y, N_Vector dydt, void* data) {
  Job& job = *static_cast<Job*>(data);
  const double* yp = N_VGetArrayPointer(y);
  job.y.assign(yp, yp + N_VGetLength(y));
  vemtor::equations(job.ctx, job.lookupTime(t), job.y, job.dydt);
  std::memcpy(N_VGetArrayPointer(dydt), job.dydt.data(), job.dydt.size() * sizeof(double));
  return 0;
}

int jacobian(sunrealtype t, N_Vector y, N_Vector, SUNMatrix J, void* data, N_Vector, N_Vector,
             N_Vector) {
  Job& job = *static_cast<Job*>(data);
  const double* yp = N_VGetArrayPointer(y);
  job.y.assign(yp, yp + N_VGetLength(y));
  rt::DenseMatrix m(job.y.size(), job.y.size());
  vemtor::modelJacobian(job.ctx, job.lookupTime(t), job.y, m);
  for (std::size_t i = 0; i < m.rows; ++i)
    for (std::size_t j = 0; j < m.cols; ++j) SM_ELEMENT_D(J, i, j) = m(i, j);
  return 0;
}

constexpr double kHours = 240;

struct Line {
  long evals = 0, jacEvals = 0, jacobians = 0, lu = 0, steps = 0, rejected = 0;
  double rowError = 0;
  bool failed = false;
};

void print(const char* who, const std::string& example, const char* label, double s,
           const Line& l) {
  std::printf(
      "%-18s %-9s %-7s x%-3g evals=%-6ld jacEvals=%-5ld jacobians=%-4ld LU=%-5ld steps=%-5ld "
      "rejected=%-4ld rowError=%.3g%s\n",
      who, example.c_str(), label, s, l.evals, l.jacEvals, l.jacobians, l.lu, l.steps, l.rejected,
      l.rowError, l.failed ? " FAILED" : "");
}

Line runCvode(const std::string& example, double relTol, double absTol, double s,
              bool useJacobian) {
  Job job{vemtor::testing::exampleContext(example), {}, {}};
  const std::vector<double> y0 = vemtor::testing::exampleInitialState(example);
  vemtor::testing::ReferenceMeasure measure(example, relTol, absTol, kHours);
  measure.passTo(0.0, [&](double, std::vector<double>& yq) { yq = y0; });
  const sunindextype n = static_cast<sunindextype>(y0.size());

  SUNContext sun;
  SUNContext_Create(nullptr, &sun);
  N_Vector y = N_VNew_Serial(n, sun);
  N_Vector yq = N_VNew_Serial(n, sun);
  std::memcpy(N_VGetArrayPointer(y), y0.data(), y0.size() * sizeof(double));
  void* cvode = CVodeCreate(CV_BDF, sun);
  CVodeInit(cvode, rhs, 0.0, y);
  CVodeSetUserData(cvode, &job);
  CVodeSStolerances(cvode, s * relTol, s * absTol);
  CVodeSetMaxStep(cvode, 1.0);
  CVodeSetStopTime(cvode, kHours);
  CVodeSetMaxNumSteps(cvode, 10000000);
  SUNMatrix A = SUNDenseMatrix(n, n, sun);
  SUNLinearSolver LS = SUNLinSol_Dense(y, A, sun);
  CVodeSetLinearSolver(cvode, LS, A);
  if (useJacobian) CVodeSetJacFn(cvode, jacobian);

  // Segment by segment between the job's breakpoints, restarted at each (the counters start
  // afresh at a restart, so they are summed per segment).
  std::vector<double> stops =
      vemtor::segmentBreakpoints(vemtor::jobBreakpoints(job.ctx), 0.0, kHours);
  if (stops.empty() || stops.back() != kHours) stops.push_back(kHours);
  Line line;
  double t = 0;
  for (const double b : stops) {
    job.segmentEnd = b;
    CVodeSetStopTime(cvode, b);
    while (t < b && !line.failed) {
      if (CVode(cvode, b, y, &t, CV_ONE_STEP) < 0) line.failed = true;
      measure.passTo(t, [&](double tr, std::vector<double>& v) {
        CVodeGetDky(cvode, tr, 0, yq);
        const double* p = N_VGetArrayPointer(yq);
        v.assign(p, p + n);
      });
    }
    long steps = 0, evals = 0, lsEvals = 0, errFails = 0, convFails = 0, setups = 0, jacs = 0;
    CVodeGetNumSteps(cvode, &steps);
    CVodeGetNumRhsEvals(cvode, &evals);
    CVodeGetNumLinRhsEvals(cvode, &lsEvals);
    CVodeGetNumErrTestFails(cvode, &errFails);
    CVodeGetNumNonlinSolvConvFails(cvode, &convFails);
    CVodeGetNumLinSolvSetups(cvode, &setups);
    CVodeGetNumJacEvals(cvode, &jacs);
    line.steps += steps;
    line.evals += evals + lsEvals;
    line.jacEvals += lsEvals;
    line.jacobians += jacs;
    line.lu += setups;
    line.rejected += errFails + convFails;
    if (line.failed) break;
    if (b < kHours) CVodeReInit(cvode, b, y);
  }
  line.rowError = measure.errors().maxRowError;

  N_VDestroy(y);
  N_VDestroy(yq);
  CVodeFree(&cvode);
  SUNLinSolFree(LS);
  SUNMatDestroy(A);
  SUNContext_Free(&sun);
  return line;
}

Line runOurs(const std::string& example, double relTol, double absTol, double s) {
  Line line;
  try {
    const vemtor::testing::ExampleRun run = vemtor::testing::runExample(
        example, "ode15s", s * relTol, s * absTol, 1.0, 1, kHours, false, relTol, absTol);
    line.evals = run.stats.rhsEvals;
    line.jacEvals = run.stats.jacobianRhsEvals;
    line.jacobians = run.stats.jacobianEvals;
    line.lu = run.stats.luDecompositions;
    line.steps = run.stats.steps;
    line.rejected = run.stats.failedSteps;
    line.rowError = run.maxRowError;
  } catch (const std::exception&) {
    line.failed = true;
  }
  return line;
}

}  // namespace

int main() {
  struct Tolerances {
    double relTol, absTol;
    const char* label;
  };
  for (const char* example : {"entrained", "stiff"})
    for (const Tolerances& tol : {Tolerances{1e-6, 1e-8, "1e-6"}, {1e-4, 1e-7, "1e-4"}})
      for (double s : {1.0, 2.0, 4.0, 8.0}) {
        print("cvode-bdf", example, tol.label, s,
              runCvode(example, tol.relTol, tol.absTol, s, false));
        print("cvode-bdf-jacobian", example, tol.label, s,
              runCvode(example, tol.relTol, tol.absTol, s, true));
        print("ode15s", example, tol.label, s, runOurs(example, tol.relTol, tol.absTol, s));
      }
  return 0;
}
