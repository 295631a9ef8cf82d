#pragma once
// The one record of program-wide state of a job: loaded inputs, the values of the latest
// recorded output point, the result tables and four persistent values. Created empty at
// process start and never reset.
#include <optional>
#include <string>
#include <vector>

#include "runtime/matrix.h"

namespace vemtor {

using rt::Matrix;

// One record of the model's ".pmpt" file.
struct ParamPerturbation {
  int param = 0;
  double on = 0;
  double off = 0;
  double size = 0;
  char type = 0;
};

// One record of the model's ".stpt" file.
struct StatePerturbation {
  int state = 0;
  double time = 0;
  double size = 0;
  char type = 0;
};

// Work counters of the job's solves, for the statistics line of VEMTOR_06_STATS=1.
struct SolveStats {
  std::string method;  // empty until a solve starts
  long steps = 0;      // accepted steps (Newton iterations of a limit-cycle refinement)
  long failedSteps = 0;
  long rhsEvals = 0;  // derivative evaluations, those for Jacobians included
  long jacobians = 0;
  long luDecompositions = 0;
  std::size_t rowsWritten = 0;
};

struct RunContext {
  // Job inputs.
  std::string ENVFILE;
  std::vector<double> PARAM_VALS;  // parameter k at index k-1
  std::vector<int> OPREQUIRED;     // output code of column j at index j-1
  Matrix LD_DEF;                   // column 1 time, columns 2.. light values
  double HAS_LD = 0;               // light columns; 0 without schedule, -1 when no number
  Matrix TEMP_DEF;                 // time, temperature
  double HAS_TEMP = 0;
  std::vector<std::string> VERN_VALS;  // lines with their terminators
  double HAS_VERN = 0;
  std::vector<ParamPerturbation> PARAM_PET;
  std::vector<double> PETURBED_PARAMS;  // distinct parameter numbers, ascending
  std::vector<StatePerturbation> STATE_PET;

  // The values of the latest recorded output point, computed at its time and state.
  std::vector<double> LD_VAL;      // empty without a light schedule
  std::optional<double> TEMP_VAL;  // unset without a temperature schedule
  std::vector<double> OUTPUT;      // requested output quantities, OPREQUIRED order

  // Result tables.
  Matrix RESULTS;
  Matrix TIME_POINTS;  // one column
  Matrix LD_CYCLE;
  Matrix TEMP_CYCLE;  // one column
  Matrix PARAMETERS;

  // Job options and counters outside the model.
  bool FULL_PRECISION = false;  // "precision=full": result values with 17 significant digits
  SolveStats STATS;
  // Set when a limit-cycle refinement used its seed: the solver's reason.
  std::optional<std::string> seedFallbackReason;

  // Persistent values, each owned by one operation; unset until their owner first runs.
  std::optional<double> NextRow;        // WriteData: last recorded row
  std::optional<double> i;              // WriteData: first-call marker
  std::optional<std::size_t> LD_idx;    // LD: cursor row
  std::optional<std::size_t> TEMP_idx;  // TEMP: cursor row
};

}  // namespace vemtor
