// Accuracy of the seven methods on the bundled example jobs (240 h, MaxStep 1) against their
// reference tables, measured two ways:
//   in memory: the method's continuous solution at every reference time, through the same
//     integration the tests use (tests/integration/example_reference.h), error of a row =
//     max over states of |y - y_ref| / (AbsTol + RelTol |y_ref|);
//   from the result files: the program run as a job, every row of "Time.txt" and "Data.txt"
//     against a tight solution at the printed time, error of a row =
//     max over states of (|y - y_ref| - 5e-7) / (AbsTol + RelTol |y_ref|), where 5e-7 takes
//     out the rounding to six decimals; also the count of consecutive rows of "Time.txt" that
//     print the same time.
// The tight solution integrates each stretch of constant light on its own (at 1e-12), and its
// agreement with the reference table is printed first.
//
//   example_accuracy [--program PATH] [--examples entrained,stiff] [--methods ode45,...]
//                    [--tols 1e-4,1e-6,1e-8] [--refine 1,4]
// Without --program only the in-memory figures are measured. AbsTol is RelTol / 100.
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/integration/example_reference.h"

namespace {

namespace fs = std::filesystem;
using Rows = testing_support::NumberRows;
using vemtor::testing::exampleContext;
using vemtor::testing::exampleInitialState;

constexpr double kHours = 240;
constexpr double kPrintRounding = 5e-7;

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.push_back(item);
  return out;
}

// Times inside (0, hours) where the first light value changes.
std::vector<double> lightSwitches(const vemtor::RunContext& ctx, double hours) {
  std::vector<double> out;
  for (std::size_t r = 2; r <= ctx.LD_DEF.rows(); ++r) {
    const double t = ctx.LD_DEF.at(r, 1);
    if (ctx.LD_DEF.at(r, 2) != ctx.LD_DEF.at(r - 1, 2) && t > 0 && t < hours &&
        (out.empty() || out.back() != t))
      out.push_back(t);
  }
  return out;
}

// A tight solution at the ascending times `times`: each stretch between light switches is
// integrated on its own, its right-hand side held on the stretch's side of its end.
Rows tightSolution(const std::string& example, const std::vector<double>& times) {
  vemtor::RunContext ctx = exampleContext(example);
  std::vector<double> ends = lightSwitches(ctx, kHours);
  ends.push_back(kHours);
  std::vector<double> y = exampleInitialState(example);
  Rows out(times.size());
  std::size_t next = 0;
  double t0 = 0;
  for (const double b : ends) {
    const double below = std::nextafter(b, -std::numeric_limits<double>::infinity());
    auto rhs = [&](double t, const std::vector<double>& yy, std::vector<double>& d) {
      vemtor::equations(ctx, std::min(t, below), yy, d);
    };
    rt::ode::Options o;
    o.RelTol = 1e-12;
    o.AbsTol = 1e-14;
    o.MaxStep = 1;
    o.keepStates = false;
    std::vector<double> yq;
    if (next < times.size() && times[next] <= t0) {
      for (; next < times.size() && times[next] <= t0; ++next) out[next] = y;
    }
    o.onStep = [&](const rt::ode::Stepper& s) {
      for (; next < times.size() && times[next] <= s.t(); ++next) {
        s.interpolate(times[next], yq);
        out[next] = yq;
      }
    };
    y = rt::ode::integrate("ode45", rhs, t0, b, y, o).y.back();
    t0 = b;
  }
  for (; next < times.size(); ++next) out[next] = y;
  return out;
}

double rowError(const std::vector<double>& y, const std::vector<double>& ref, std::size_t offset,
                double relTol, double absTol, double rounding, std::size_t& state) {
  double worst = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < y.size(); ++i) {
    const double r = ref[i + offset];
    const double e = (std::abs(y[i] - r) - rounding) / (absTol + relTol * std::abs(r));
    if (!(e <= worst)) {
      worst = e;
      state = i + 1;
    }
  }
  return worst;
}

void checkTightSolution(const std::string& example) {
  const Rows table = testing_support::exampleReference(example);
  std::vector<double> times;
  for (const auto& row : table)
    if (row[0] >= 0 && row[0] <= kHours) times.push_back(row[0]);
  const Rows tight = tightSolution(example, times);
  double worst = 0;
  for (std::size_t k = 0; k < times.size(); ++k) {
    std::size_t state = 0;
    worst = std::max(worst, rowError(tight[k], table[k], 1, 1e-8, 1e-10, 0, state));
  }
  std::printf("%s: tight solution against the reference table: %.3g (units of 1e-8|y| + 1e-10)\n",
              example.c_str(), worst);
}

struct FileFigures {
  double worst = 0;
  double worstTime = 0;
  std::size_t worstState = 0;
  std::size_t rows = 0;
  std::size_t repeated = 0;  // consecutive rows printing the same time
  std::string message;
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

FileFigures fromResultFiles(const std::string& program, const std::string& example,
                            const std::string& method, double relTol, double absTol, int refine) {
  FileFigures f;
  const fs::path dir = fs::temp_directory_path() / ("example-accuracy-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(fs::path(VEMTOR_EXAMPLES) / example))
    fs::copy_file(e.path(), dir / e.path().filename());
  std::ofstream(dir / "Settings.txt")
      << "solver=" << method << "\nrelt=" << relTol << "\nabst=" << absTol
      << "\nmaxStep=1\nrefine=" << refine << "\n";
  const std::string cmd =
      "cd '" + dir.string() + "' && '" + program + "' osc " + std::to_string(kHours) + " run";
  if (std::system(cmd.c_str()) != 0) f.message = "the program failed";
  if (fs::exists(dir / "ReturnMsg.txt")) f.message = readFile(dir / "ReturnMsg.txt");
  const std::string timeText = readFile(dir / "Time.txt");
  const Rows data = testing_support::numberRowsOf(readFile(dir / "Data.txt"));
  const Rows timeRows = testing_support::numberRowsOf(timeText);
  fs::remove_all(dir);
  std::vector<double> times;
  for (const auto& r : timeRows) times.push_back(r[0]);
  std::istringstream lines(timeText);
  std::string line, before;
  for (bool first = true; std::getline(lines, line); first = false) {
    if (!first && line == before) ++f.repeated;
    before = line;
  }
  f.rows = times.size();
  if (times.size() != data.size() || times.empty()) {
    f.message += " (no matching result rows)";
    return f;
  }
  const Rows tight = tightSolution(example, times);
  f.worst = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < times.size(); ++k) {
    std::size_t state = 0;
    const double e = rowError(data[k], tight[k], 0, relTol, absTol, kPrintRounding, state);
    if (!(e <= f.worst)) {
      f.worst = e;
      f.worstTime = times[k];
      f.worstState = state;
    }
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program;
  std::vector<std::string> examples = {"entrained", "stiff"};
  std::vector<std::string> methods = {"ode45",  "ode23",  "ode113", "ode15s",
                                      "ode23s", "ode23t", "ode23tb"};
  std::vector<std::string> tols = {"1e-4", "1e-6", "1e-8"};
  std::vector<std::string> refines = {"1", "4"};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--program") program = fs::absolute(value).string();
    else if (key == "--examples") examples = split(value);
    else if (key == "--methods") methods = split(value);
    else if (key == "--tols") tols = split(value);
    else if (key == "--refine") refines = split(value);
    else {
      std::cerr << "unknown option " << key << "\n";
      return 2;
    }
  }
  if (!program.empty())
    for (const std::string& example : examples) checkTightSolution(example);
  std::printf("%-9s %-7s %-6s %-3s | %9s %10s %3s | %9s %10s %3s %6s %4s | %8s %6s %5s\n",
              "example", "method", "RelTol", "R", "memory", "at t", "y", "files", "at t", "y",
              "rows", "same", "evals", "steps", "rej");
  for (const std::string& example : examples)
    for (const std::string& method : methods)
      for (const std::string& tol : tols)
        for (const std::string& r : refines) {
          const double relTol = std::stod(tol), absTol = relTol / 100;
          const int refine = std::stoi(r);
          try {
            const vemtor::testing::ExampleRun run =
                vemtor::testing::runExample(example, method, relTol, absTol, 1.0, refine);
            std::printf("%-9s %-7s %-6s %-3d | %9.3g %10.6f %3zu |", example.c_str(),
                        method.c_str(), tol.c_str(), refine, run.maxScaledError, run.worstTime,
                        run.worstState);
            if (!program.empty()) {
              const FileFigures f =
                  fromResultFiles(program, example, method, relTol, absTol, refine);
              std::printf(" %9.3g %10.6f %3zu %6zu %4zu |", f.worst, f.worstTime, f.worstState,
                          f.rows, f.repeated);
              if (!f.message.empty()) std::printf(" [%s]", f.message.c_str());
            } else {
              std::printf(" %9s %10s %3s %6s %4s |", "-", "-", "-", "-", "-");
            }
            std::printf(" %8ld %6ld %5ld\n", run.stats.rhsEvals, run.stats.steps,
                        run.stats.failedSteps);
          } catch (const std::exception& e) {
            std::printf("%-9s %-7s %-6s %-3d | failed: %s\n", example.c_str(), method.c_str(),
                        tol.c_str(), refine, e.what());
          }
          std::fflush(stdout);
        }
  return 0;
}
