#include "job/run.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "app/hooks.h"
#include "input/model_data.h"
#include "input/perturbations.h"
#include "input/settings.h"
#include "integration/limit_cycle.h"
#include "integration/result_bound.h"
#include "integration/run_solver.h"
#include "integration/solver_options.h"
#include "integration/write_data.h"
#include "output/result_files.h"
#include "runtime/control/stop_request.h"
#include "runtime/text/str2double.h"
#include "runtime/text/text_file.h"

namespace vemtor {

namespace {

template <typename T>
const T& requireSetting(const std::optional<T>& value, const char* variable, const char* key,
                        const char* meaning) {
  if (!value)
    throw std::runtime_error(std::string("Undefined variable ") + variable +
                             ": \"Settings.txt\" has no \"" + key + "\" line (" + meaning + ").");
  return *value;
}

// A numeric setting that the method uses must hold a number; NaN or an overflow is reported
// with the setting's text as written.
double requireNumber(const RunSettings& s, const std::optional<double>& value, const char* key,
                     const char* meaning) {
  const double v = requireSetting(value, key, key, meaning);
  if (std::isfinite(v)) return v;
  const auto w = s.written.find(key);
  const std::string text = w == s.written.end() ? "" : w->second.text;
  const std::string line = w == s.written.end() ? "" : ", line " + std::to_string(w->second.line);
  throw std::runtime_error(
      "The setting \"" + std::string(key) + "\" (" + meaning + ") in \"Settings.txt\"" + line +
      " is " + rt::quoteText(text) + ", which " +
      (std::isnan(v) ? "is not a number." : "is beyond the range of numbers."));
}

SolverOptions buildOptions(RunContext& ctx, const RunSettings& s, const std::string& ODESolver) {
  if (ODESolver == "bvp4c") {
    BoundaryValueOptions o;
    o.BCJacobian = bcjac;
    o.NMax = requireSetting(s.NMax, "NMax", "NMax",
                            "the largest number of mesh points of the limit-cycle refinement");
    return o;
  }
  IntegratorOptions o;
  o.AbsTol = requireNumber(s, s.abst, "abst", "the absolute error tolerance");
  o.RelTol = requireNumber(s, s.relt, "relt", "the relative error tolerance");
  o.MaxStep = requireNumber(s, s.maxStep, "maxStep", "the largest step in hours");
  o.Refine = requireNumber(s, s.refine, "refine", "the output refinement factor");
  o.OutputFcn = [&ctx](double t, const std::vector<double>& y, const std::string& flag) {
    return WriteData(ctx, t, y, flag);
  };
  return o;
}

// A refinement is one solve over the whole seed: state perturbations play no part in it, so
// their segments are joined into one from the start of the first to the end of the last. Records
// that leave no segment at all (every one at or before 0 h and at or after tmax) still leave the
// refinement its one solve, over [0, tmax].
Matrix solveSpans(const std::string& ODESolver, const Matrix& timespans, double tmax) {
  if (ODESolver != "bvp4c" || timespans.rows() == 1) return timespans;
  Matrix whole(0, 2);
  if (timespans.rows() == 0) whole.appendRow({0, tmax});
  else whole.appendRow({timespans.at(1, 1), timespans.at(timespans.rows(), 2)});
  return whole;
}

std::size_t rowCount(double ubound) {
  if (!(ubound > 0)) return 0;
  if (ubound >= 1e18) return static_cast<std::size_t>(1e18);
  return static_cast<std::size_t>(ubound);
}

}  // namespace

void checkModelName(const std::string& modelname) {
  const bool bad = modelname.empty() || modelname == "." || modelname == ".." ||
                   modelname.find_first_of(std::string("/\\\0", 3)) != std::string::npos;
  if (bad)
    throw std::runtime_error("The model name " + rt::quoteText(modelname) +
                             " cannot be used: it must be a plain file name, not empty, \".\" or "
                             "\"..\", and without \"/\" or \"\\\".");
}

double convertTmax(const std::string& tmax) {
  const double value = rt::str2double(tmax);
  if (!std::isfinite(value))
    throw std::runtime_error("The simulation length tmax " + rt::quoteText(tmax) +
                             " is not a finite number of hours.");
  return value;
}

std::size_t preallocatedRows(double tmax) {
  const double rows = std::trunc(tmax * PointsPerDay / 24);
  if (!(rows > 0)) return 0;
  if (rows >= static_cast<double>(kMaxPreallocatedRows)) return kMaxPreallocatedRows;
  return static_cast<std::size_t>(rows);
}

void preallocateResultTables(RunContext& ctx, std::size_t numRows) {
  const std::size_t numOps = ctx.OPREQUIRED.size();
  ctx.OUTPUT.assign(numOps, 0.0);
  ctx.RESULTS = Matrix(numRows, numOps);
  ctx.TIME_POINTS = Matrix(numRows, 1);
  if (ctx.HAS_LD > 0) ctx.LD_CYCLE = Matrix(numRows, static_cast<std::size_t>(ctx.HAS_LD));
  if (ctx.HAS_TEMP > 0) ctx.TEMP_CYCLE = Matrix(numRows, 1);
  if (!ctx.PETURBED_PARAMS.empty()) ctx.PARAMETERS = Matrix(numRows, ctx.PETURBED_PARAMS.size());
}

void trimResultTables(RunContext& ctx, std::size_t ubound) {
  ctx.RESULTS.truncateRows(ubound);
  ctx.LD_CYCLE.truncateRows(ubound);
  ctx.TEMP_CYCLE.truncateRows(ubound);
  ctx.TIME_POINTS.truncateRows(ubound);
  ctx.PARAMETERS.truncateRows(ubound);
}

void run(RunContext& ctx, const std::string& modelname, const std::string& tmaxText) {
  checkModelName(modelname);
  ctx.ENVFILE.clear();                             // 1
  const RunSettings settings = readSettings(ctx);  // 2
  const double tmax = convertTmax(tmaxText);       // 3
  // 4: PointsPerDay is the constant of the header.
  const std::vector<double> State_Vals = readModelData(ctx, modelname);  // 5
  readPerturbations(ctx, modelname);                                     // 6
  const Matrix timespans = buildTimespans(ctx.STATE_PET, tmax);
  preallocateResultTables(ctx, preallocatedRows(tmax));  // 7, 8
  const std::string& ODESolver = requireSetting(settings.ODESolver, "ODESolver", "solver",
                                                "the name of the method");  // 9
  const SolverOptions options = buildOptions(ctx, settings, ODESolver);
  const double ubound =
      runSolver(ctx, ODESolver, options, solveSpans(ODESolver, timespans, tmax), State_Vals);  // 10
  trimResultTables(ctx, rowCount(ubound));                                                     // 11
  rt::throwIfStopRequested([&] {
    return "the run had reached its end (t = " + std::to_string(tmax) +
           " h) before its result files were written";
  });
  checkResultBound(ctx);
  writeResultFiles(ctx);  // 12
  ctx.STATS.rowsWritten = ctx.TIME_POINTS.rows();
  if (!ctx.ENVFILE.empty()) DoCalculations(modelname);  // 13
}  // 14

}  // namespace vemtor
