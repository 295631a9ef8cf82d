/*
 * Carries one job from its input files to its result files. The settings, model data and
 * perturbations go into the shared RunContext first, because the table widths and the solver
 * options are taken from them. With an integrator method, each output point then reaches the
 * tables through WriteData, and the value that runSolver returns decides where the tables are cut
 * before they are written. Errors leave as exceptions, so a failed step keeps the later ones from
 * running.
 */
#include "job/run.h"

#include <cmath>
#include <cstdio>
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

// The result refers into `value`, so the settings must outlive it; run keeps them in a local until
// its end. `variable` and `key` are separate because they can differ, as with ODESolver, which the
// file calls "solver".
template <typename T>
const T& requireSetting(const RunSettings& s, const std::optional<T>& value, const char* variable,
                        const char* key, const char* meaning) {
  if (!value)
    throw std::runtime_error(std::string("Undefined variable ") + variable +
                             ": \"Settings.txt\" has no \"" + key + "\" line (" + meaning + ")" +
                             missingKeyHint(s, key) + ".");
  return *value;
}

// What a numeric setting must be beyond a finite number, and how a message says it.
struct NumberRule {
  bool (*holds)(double);
  const char* says;
};
constexpr NumberRule kPositive{[](double v) { return v > 0; }, "a positive number"};
// 2.5 fails because its floor is 2, and NaN fails the first comparison. The message spells out the
// upper limit as text, so it has to change together with rt::ode::kMaxRefine.
constexpr NumberRule kRefineCount{
    [](double v) { return v >= 1 && v <= rt::ode::kMaxRefine && v == std::floor(v); },
    "a whole number from 1 to 1000000"};

// The setting's line and text as written, for messages.
std::string asWritten(const RunSettings& s, const char* key) {
  const auto w = s.written.find(key);
  if (w == s.written.end()) return "";
  return ", line " + std::to_string(w->second.line) + " is " + rt::quoteText(w->second.text);
}

// A numeric setting that the method uses must hold a number that `rule` allows; anything else
// is reported with the setting's line and text as written.
double requireNumber(const RunSettings& s, const std::optional<double>& value, const char* key,
                     const char* meaning, const NumberRule& rule) {
  const double v = requireSetting(s, value, key, key, meaning);
  std::string why;
  // NaN and infinity are sorted out before the rule is asked, since infinity would pass
  // kPositive's v > 0.
  if (std::isnan(v)) why = "is not a number";
  else if (!std::isfinite(v)) why = "is beyond the range of numbers";
  else if (!rule.holds(v))
    why = std::string("is not ") + rule.says + (v == 0 ? " (it reads as 0)" : "");
  if (why.empty()) return v;
  throw std::runtime_error("The setting \"" + std::string(key) + "\" (" + meaning +
                           ") in \"Settings.txt\"" + asWritten(s, key) + ", which " + why + ".");
}

// Only the settings of the chosen branch are required: an integrator job runs without "NMax", and
// a refinement without the tolerances. Any name other than "bvp4c" gets integrator options; the
// name itself is not checked here.
SolverOptions buildOptions(RunContext& ctx, const RunSettings& s, const std::string& ODESolver) {
  if (ODESolver == "bvp4c") {
    BoundaryValueOptions o;
    o.BCJacobian = bcjac;
    o.NMax = requireSetting(s, s.NMax, "NMax", "NMax",
                            "the largest number of mesh points of the limit-cycle refinement");
    return o;
  }
  IntegratorOptions o;
  o.AbsTol = requireNumber(s, s.abst, "abst", "the absolute error tolerance", kPositive);
  o.RelTol = requireNumber(s, s.relt, "relt", "the relative error tolerance", kPositive);
  // A tolerance this small only draws a warning, and RelTol keeps the value as given.
  if (*o.RelTol < rt::ode::kSmallestRelTol)
    std::fprintf(
        stderr,
        "vemtor_06: warning: \"relt\" in Settings.txt%s: a relative tolerance below %.3g asks for "
        "more than double precision can deliver; the integrators use %.3g.\n",
        asWritten(s, "relt").c_str(), rt::ode::kSmallestRelTol, rt::ode::kSmallestRelTol);
  o.MaxStep = requireNumber(s, s.maxStep, "maxStep", "the largest step in hours", kPositive);
  o.Refine = requireNumber(s, s.refine, "refine", "the output refinement factor", kRefineCount);
  // The function holds a reference to the context, so the options must not be used after it is
  // gone.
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
  // For a refinement, the segments {0, 10} and {10, 24} become the one row {0, 24}. A single
  // segment already is the whole span and passes unchanged.
  if (ODESolver != "bvp4c" || timespans.rows() == 1) return timespans;
  Matrix whole(0, 2);
  if (timespans.rows() == 0) whole.appendRow({0, tmax});
  else whole.appendRow({timespans.at(1, 1), timespans.at(timespans.rows(), 2)});
  return whole;
}

// Converts the solver's row count for trimming: 12.9 gives 12. The negated comparison also sends
// NaN to 0, and the cap comes before the cast because converting a double beyond the range of
// size_t is undefined.
std::size_t rowCount(double ubound) {
  if (!(ubound > 0)) return 0;
  if (ubound >= 1e18) return static_cast<std::size_t>(1e18);
  return static_cast<std::size_t>(ubound);
}

}  // namespace

void checkModelName(const std::string& modelname) {
  // The length 3 is given explicitly because the set contains a NUL, at which a plain literal
  // would end.
  const bool bad = modelname.empty() || modelname == "." || modelname == ".." ||
                   modelname.find_first_of(std::string("/\\\0", 3)) != std::string::npos;
  if (bad)
    throw std::runtime_error("The model name " + rt::quoteText(modelname) +
                             " cannot be used: it must be a plain file name, not empty, \".\" or "
                             "\"..\", and without \"/\" or \"\\\".");
}

// The sign is not checked: zero and negative lengths pass, and preallocatedRows turns them into 0
// rows.
double convertTmax(const std::string& tmax) {
  const double value = rt::str2double(tmax);
  if (!std::isfinite(value))
    throw std::runtime_error("The simulation length tmax " + rt::quoteText(tmax) +
                             " is not a finite number of hours.");
  return value;
}

// A run of 25 h gives 25 * 50 / 24 = 52.08, so 52 rows. The cap is reached at 4,800,000 h and is
// compared as a double, before the cast.
std::size_t preallocatedRows(double tmax) {
  const double rows = std::trunc(tmax * PointsPerDay / 24);
  if (!(rows > 0)) return 0;
  if (rows >= static_cast<double>(kMaxPreallocatedRows)) return kMaxPreallocatedRows;
  return static_cast<std::size_t>(rows);
}

// Must follow the readers, which settle the column counts. The light, temperature and parameter
// tables are created only when the job has such columns; the test above 0 also keeps a HAS_LD of
// -1 from being cast to an unsigned size.
void preallocateResultTables(RunContext& ctx, std::size_t numRows) {
  const std::size_t numOps = ctx.OPREQUIRED.size();
  ctx.OUTPUT.assign(numOps, 0.0);
  ctx.RESULTS = Matrix(numRows, numOps);
  ctx.TIME_POINTS = Matrix(numRows, 1);
  if (ctx.HAS_LD > 0) ctx.LD_CYCLE = Matrix(numRows, static_cast<std::size_t>(ctx.HAS_LD));
  if (ctx.HAS_TEMP > 0) ctx.TEMP_CYCLE = Matrix(numRows, 1);
  if (!ctx.PETURBED_PARAMS.empty()) ctx.PARAMETERS = Matrix(numRows, ctx.PETURBED_PARAMS.size());
}

// Preallocated rows that the solve did not reach still hold zeros and would otherwise count as
// results. One bound for all tables keeps row k of each at the same time point.
void trimResultTables(RunContext& ctx, std::size_t ubound) {
  ctx.RESULTS.truncateRows(ubound);
  ctx.LD_CYCLE.truncateRows(ubound);
  ctx.TEMP_CYCLE.truncateRows(ubound);
  ctx.TIME_POINTS.truncateRows(ubound);
  ctx.PARAMETERS.truncateRows(ubound);
}

void run(RunContext& ctx, const std::string& modelname, const std::string& tmaxText) {
  checkModelName(modelname);
  // Cleared before the inputs are read, because any text left here at the end of the job leads to
  // the DoCalculations call.
  ctx.ENVFILE.clear();                             // 1
  const RunSettings settings = readSettings(ctx);  // 2
  const double tmax = convertTmax(tmaxText);       // 3
  // 4: PointsPerDay is the constant of the header.
  const std::vector<double> State_Vals = readModelData(ctx, modelname);  // 5
  readPerturbations(ctx, modelname);                                     // 6
  const Matrix timespans = buildTimespans(ctx.STATE_PET, tmax);
  preallocateResultTables(ctx, preallocatedRows(tmax));  // 7, 8
  const std::string& ODESolver = requireSetting(settings, settings.ODESolver, "ODESolver", "solver",
                                                "the name of the method");  // 9
  const SolverOptions options = buildOptions(ctx, settings, ODESolver);
  const double ubound =
      runSolver(ctx, ODESolver, options, solveSpans(ODESolver, timespans, tmax), State_Vals);  // 10
  trimResultTables(ctx, rowCount(ubound));                                                     // 11
  // Checked between solve and output, so a stop requested by now ends the job before
  // writeResultFiles starts.
  rt::throwIfStopRequested([&] {
    return "the run had reached its end (t = " + std::to_string(tmax) +
           " h) before its result files were written";
  });
  // Placed after the trim so that it sees the final table sizes, not the preallocated ones.
  checkResultBound(ctx);
  writeResultFiles(ctx);  // 12
  // TIME_POINTS supplies the count because every job has it, unlike the light, temperature and
  // parameter tables.
  ctx.STATS.rowsWritten = ctx.TIME_POINTS.rows();
  if (!ctx.ENVFILE.empty()) DoCalculations(modelname);  // 13
}  // 14

}  // namespace vemtor
