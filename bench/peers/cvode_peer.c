/* Benchmark peer: the oscillator job on SUNDIALS CVODE, as a small C program would run it.
   Reads Params.txt, States.txt and LD.txt of the current directory, integrates 0 to HOURS with
   BDF (Newton iteration, dense direct solver, difference-quotient Jacobian) or Adams
   (fixed-point iteration), RelTol 1e-6, AbsTol 1e-8, largest step 1, and writes one row per
   internal step with "%f" to Time.txt and Data.txt, as vemtor_06 does. Prints its counters on
   standard error.
     cvode_peer bdf|adams HOURS */
#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <string.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>
#include <sunnonlinsol/sunnonlinsol_fixedpoint.h>

#include "oscillator.h"

static int rhs(sunrealtype t, N_Vector y, N_Vector dydt, void* data) {
  derivatives((const Oscillator*)data, t, N_VGetArrayPointer(y), N_VGetArrayPointer(dydt));
  return 0;
}

static void writeRow(FILE* time, FILE* data, double t, const double* y) {
  fprintf(time, "%f\n", t);
  for (int k = 0; k < NSTATES; ++k) fprintf(data, "%f\t", y[k]);
  fprintf(data, "\n");
}

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[1], "bdf") && strcmp(argv[1], "adams"))) {
    fprintf(stderr, "usage: cvode_peer bdf|adams HOURS\n");
    return 1;
  }
  const int bdf = strcmp(argv[1], "bdf") == 0;
  const double tEnd = atof(argv[2]);
  static Oscillator model;
  double y0[NSTATES];
  loadJob(&model, y0);

  SUNContext sun;
  if (SUNContext_Create(NULL, &sun)) return 4;
  N_Vector y = N_VNew_Serial(NSTATES, sun);
  memcpy(N_VGetArrayPointer(y), y0, sizeof y0);
  void* cvode = CVodeCreate(bdf ? CV_BDF : CV_ADAMS, sun);
  CVodeInit(cvode, rhs, 0.0, y);
  CVodeSetUserData(cvode, &model);
  CVodeSStolerances(cvode, 1e-6, 1e-8);
  CVodeSetMaxStep(cvode, 1.0);
  CVodeSetStopTime(cvode, tEnd);
  CVodeSetMaxNumSteps(cvode, 10000000);
  SUNMatrix A = NULL;
  SUNLinearSolver LS = NULL;
  SUNNonlinearSolver NLS = NULL;
  if (bdf) {
    A = SUNDenseMatrix(NSTATES, NSTATES, sun);
    LS = SUNLinSol_Dense(y, A, sun);
    CVodeSetLinearSolver(cvode, LS, A);
  } else {
    NLS = SUNNonlinSol_FixedPoint(y, 0, sun);
    CVodeSetNonlinearSolver(cvode, NLS);
  }

  FILE* time = fopen("Time.txt", "w");
  FILE* data = fopen("Data.txt", "w");
  writeRow(time, data, 0.0, y0);
  double t = 0;
  while (t < tEnd) {
    const int flag = CVode(cvode, tEnd, y, &t, CV_ONE_STEP);
    if (flag < 0) {
      fprintf(stderr, "CVode failed with flag %d at t = %g\n", flag, t);
      return 5;
    }
    writeRow(time, data, t, N_VGetArrayPointer(y));
  }
  fclose(time);
  fclose(data);

  long steps = 0, evals = 0, fails = 0, setups = 0, jacEvals = 0;
  CVodeGetNumSteps(cvode, &steps);
  CVodeGetNumRhsEvals(cvode, &evals);
  CVodeGetNumErrTestFails(cvode, &fails);
  if (bdf) {
    CVodeGetNumLinSolvSetups(cvode, &setups);
    CVodeGetNumLinRhsEvals(cvode, &jacEvals);
  }
  fprintf(stderr, "steps=%ld evals=%ld jacEvals=%ld rejected=%ld LU=%ld\n", steps, evals + jacEvals,
          jacEvals, fails, setups);

  N_VDestroy(y);
  CVodeFree(&cvode);
  if (LS) SUNLinSolFree(LS);
  if (A) SUNMatDestroy(A);
  if (NLS) SUNNonlinSolFree(NLS);
  SUNContext_Free(&sun);
  return 0;
}
