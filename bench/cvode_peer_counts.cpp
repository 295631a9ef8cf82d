// Peer measurement: the work and accuracy of SUNDIALS CVODE's BDF method (Newton iteration, dense
// direct solver, difference-quotient Jacobian) on the same model and example jobs as
// stiff_accuracy_bench: 240 h, MaxStep 1, both tolerance pairs, the solution compared with the
// job's reference states through CVODE's own interpolant, with the same row error. Prints one
// line per case. A benchmark peer only, built when the SUNDIALS development files are there;
// neither the program nor its tests use it.
//   cvode_peer_counts [--jacobian]     (--jacobian: the model's Jacobian instead of differences)
#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/integration/example_reference.h"
#if __has_include("model/jacobian.h")
#include "model/jacobian.h"
// Set just when the header is found, so without it the Jacobian callback and its registration drop
// out and the difference-quotient runs still build.
#define VEMTOR_HAVE_MODEL_JACOBIAN 1
#endif

namespace {

// State handed to the CVODE callbacks through the user data pointer. The two vectors are kept
// between calls, so each evaluation refills them instead of allocating new ones.
struct Job {
  vemtor::RunContext ctx;
  std::vector<double> y;
  std::vector<double> dydt;
};

// Bridges CVODE's N_Vector and the std::vector interface of the model by copying in and out. The
// returned 0 tells CVODE that the evaluation succeeded.
int rhs(sunrealtype t, N_Vector y, N_Vector dydt, void* data) {
  Job& job = *static_cast<Job*>(data);
  const double* yp = N_VGetArrayPointer(y);
  job.y.assign(yp, yp + N_VGetLength(y));
  vemtor::equations(job.ctx, t, job.y, job.dydt);
  std::memcpy(N_VGetArrayPointer(dydt), job.dydt.data(), job.dydt.size() * sizeof(double));
  return 0;
}

#ifdef VEMTOR_HAVE_MODEL_JACOBIAN
// Fills CVODE's dense matrix from the model's. SUNDIALS stores it by columns, so entries go across
// one by one through the accessor macro, row i being the derivative and column j the state.
int jacobian(sunrealtype t, N_Vector y, N_Vector, SUNMatrix J, void* data, N_Vector, N_Vector,
             N_Vector) {
  Job& job = *static_cast<Job*>(data);
  const double* yp = N_VGetArrayPointer(y);
  job.y.assign(yp, yp + N_VGetLength(y));
  rt::DenseMatrix m(job.y.size(), job.y.size());
  vemtor::modelJacobian(job.ctx, t, job.y, m);
  for (std::size_t i = 0; i < m.rows; ++i)
    for (std::size_t j = 0; j < m.cols; ++j) SM_ELEMENT_D(J, i, j) = m(i, j);
  return 0;
}
#endif

void runCase(const std::string& example, double relTol, double absTol, const char* label,
             bool useJacobian) {
  const double tEnd = 240;
  const auto reference = testing_support::exampleReference(example);
  Job job{vemtor::testing::exampleContext(example), {}, {}};
  const std::vector<double> y0 = vemtor::testing::exampleInitialState(example);
  const sunindextype n = static_cast<sunindextype>(y0.size());

  SUNContext sun;
  SUNContext_Create(nullptr, &sun);
  N_Vector y = N_VNew_Serial(n, sun);
  N_Vector yq = N_VNew_Serial(n, sun);
  std::memcpy(N_VGetArrayPointer(y), y0.data(), y0.size() * sizeof(double));
  void* cvode = CVodeCreate(CV_BDF, sun);
  CVodeInit(cvode, rhs, 0.0, y);
  CVodeSetUserData(cvode, &job);
  CVodeSStolerances(cvode, relTol, absTol);
  CVodeSetMaxStep(cvode, 1.0);
  // Keeps the last step from running past the end, so t lands on tEnd and the loop below ends.
  CVodeSetStopTime(cvode, tEnd);
  CVodeSetMaxNumSteps(cvode, 10000000);
  SUNMatrix A = SUNDenseMatrix(n, n, sun);
  SUNLinearSolver LS = SUNLinSol_Dense(y, A, sun);
  CVodeSetLinearSolver(cvode, LS, A);
#ifdef VEMTOR_HAVE_MODEL_JACOBIAN
  // The linear solver has to be attached before this call, as the callback belongs to its
  // interface.
  if (useJacobian) CVodeSetJacFn(cvode, jacobian);
#else
  if (useJacobian) {
    std::fprintf(stderr, "no model Jacobian in this build\n");
    return;
  }
#endif

  double rowError = 0, scaledError = 0;
  // A reference row holds its time at index 0, so state i is at i + 1. For a reference value of 1
  // with tolerances 1e-6 and 1e-8, the scale is 1.01e-6; a difference of 2e-6 then gives a
  // scaledError of 1.98 and a rowError of 1.49. Differences below 5e-7 leave rowError unchanged.
  auto compare = [&](const std::vector<double>& ref, const double* v) {
    for (sunindextype i = 0; i < n; ++i) {
      const double scale = relTol * std::abs(ref[i + 1]) + absTol;
      const double d = std::abs(v[i] - ref[i + 1]);
      rowError = std::max(rowError, (d - 5e-7) / scale);
      scaledError = std::max(scaledError, d / scale);
    }
  };
  std::size_t next = 0;
  // Rows up to time 0 are used up before the first step, when there is nothing to interpolate: a
  // row at 0 is held against the initial state, earlier ones are skipped.
  while (next < reference.size() && reference[next][0] <= 0) {
    if (reference[next][0] == 0) compare(reference[next], y0.data());
    ++next;
  }
  double t = 0;
  int flag = 0;
  while (t < tEnd) {
    // One internal step per call, because CVodeGetDky can interpolate only within the last step
    // taken; the reference times it covers must be read before the next one.
    flag = CVode(cvode, tEnd, y, &t, CV_ONE_STEP);
    // Negative flags are failures, while reaching the stop time returns a positive one. After a
    // failure the errors cover just the rows reached.
    if (flag < 0) break;
    while (next < reference.size() && reference[next][0] <= t) {
      CVodeGetDky(cvode, reference[next][0], 0, yq);
      compare(reference[next], N_VGetArrayPointer(yq));
      ++next;
    }
  }

  long steps = 0, evals = 0, lsEvals = 0, errFails = 0, convFails = 0, setups = 0, jacs = 0;
  CVodeGetNumSteps(cvode, &steps);
  CVodeGetNumRhsEvals(cvode, &evals);
  CVodeGetNumLinRhsEvals(cvode, &lsEvals);
  CVodeGetNumErrTestFails(cvode, &errFails);
  CVodeGetNumNonlinSolvConvFails(cvode, &convFails);
  CVodeGetNumLinSolvSetups(cvode, &setups);
  CVodeGetNumJacEvals(cvode, &jacs);
  // CVODE counts the evaluations spent on difference quotients apart from the others, so evals
  // adds them in and jacEvals shows them alone.
  std::printf(
      "cvode-bdf%s/%s/%s evals=%ld jacEvals=%ld jacobians=%ld LU=%ld steps=%ld rejected=%ld "
      "(error test %ld, Newton %ld) rowError=%.3g scaledError=%.3g%s\n",
      useJacobian ? "-jacobian" : "", example.c_str(), label, evals + lsEvals, lsEvals, jacs,
      setups, steps, errFails + convFails, errFails, convFails, rowError, scaledError,
      flag < 0 ? " FAILED" : "");

  N_VDestroy(y);
  N_VDestroy(yq);
  CVodeFree(&cvode);
  SUNLinSolFree(LS);
  SUNMatDestroy(A);
  // The context goes last, since the vectors, matrix and solvers were created with it.
  SUNContext_Free(&sun);
}

}  // namespace

int main(int argc, char** argv) {
  const bool useJacobian = argc > 1 && std::string(argv[1]) == "--jacobian";
  for (const char* example : {"entrained", "stiff"}) {
    runCase(example, 1e-6, 1e-8, "tol1e-6", useJacobian);
    runCase(example, 1e-4, 1e-7, "tol1e-4", useJacobian);
  }
  return 0;
}
