// Limit-cycle refinement ("bvp4c") jobs, run as a real process on seeds that the program
// itself wrote in an earlier "ode45" job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/jobs/job_dir.h"
#include "support/number_rows.h"

namespace {

using jobs::JobDir;
using Rows = std::vector<std::vector<double>>;

const std::string kFound = "Limit cycle found successfully!";
const std::string kNotConverged = "BVS does not converge! Using seed instead.";
const std::string kNotFound = "Limit cycle not found! Using seed instead.";

struct Seed {
  std::string time, data;
};

// "Time.txt" and "Data.txt" of an ode45 run of the entrained example over `hours`, optionally
// from another initial state.
Seed odeSeed(const std::string& hours, const std::string& states = "") {
  JobDir job;
  job.copyExample("entrained");
  if (!states.empty()) job.write("States.txt", states);
  job.run({"osc", hours});
  EXPECT_EQ(job.returnMsg(), "");
  return {job.read("Time.txt"), job.read("Data.txt")};
}

const Seed& oneDaySeed() {
  static const Seed s = odeSeed("24");
  return s;
}

Rows parseRows(const std::string& text) {
  Rows rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::vector<double> row;
    for (double v; ls >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

std::vector<double> column(const Rows& rows, std::size_t c) {
  std::vector<double> out;
  for (const auto& r : rows) out.push_back(r.at(c));
  return out;
}

// Cubic (four-point) interpolation of column c of `rows` over the times `t`.
double interpolate(const std::vector<double>& t, const Rows& rows, std::size_t c, double tq) {
  const std::size_t k = std::upper_bound(t.begin(), t.end(), tq) - t.begin();
  const std::size_t lo = std::min(k >= 2 ? k - 2 : 0, t.size() - 4);
  double sum = 0;
  for (std::size_t i = lo; i < lo + 4; ++i) {
    double w = 1;
    for (std::size_t j = lo; j < lo + 4; ++j)
      if (j != i) w *= (tq - t[j]) / (t[i] - t[j]);
    sum += w * rows[i][c];
  }
  return sum;
}

struct Refinement {
  int exitCode = -1;
  std::string msg;
  std::vector<double> t;
  Rows y;
  std::string timeText, dataText;
  std::size_t ldRows = 0;
  bool seedFilesBack = false;
};

Refinement refine(const Seed& seed, const std::string& hours, const std::string& nmax = "5000",
                  const std::string& ops = "") {
  JobDir job;
  job.copyExample("entrained");
  job.write("Settings.txt", "solver=bvp4c\nNMax=" + nmax + "\n");
  if (!ops.empty()) job.write("osc.ops", ops);
  job.write("Time.txt", seed.time);
  job.write("Data.txt", seed.data);
  const jobs::ProcessResult run = job.run({"osc", hours});
  Refinement r;
  r.exitCode = run.exitCode;
  r.msg = job.returnMsg();
  if (job.exists("Time.txt")) {
    r.timeText = job.read("Time.txt");
    r.dataText = job.read("Data.txt");
    r.t = column(parseRows(r.timeText), 0);
    r.y = parseRows(r.dataText);
  }
  if (job.exists("LD.txt")) r.ldRows = parseRows(job.read("LD.txt")).size();
  return r;
}

// Largest relative difference of the refined cycle from the reference solution over [0, tEnd].
double differenceFromReference(const Refinement& r, double tEnd) {
  const Rows ref = testing_support::exampleReference("entrained");
  double worst = 0;
  for (const auto& row : ref) {
    if (row[0] > tEnd) break;
    for (std::size_t j = 0; j < 21; ++j)
      worst = std::max(
          worst, std::abs(interpolate(r.t, r.y, j, row[0]) - row[j + 1]) / std::abs(row[j + 1]));
  }
  return worst;
}

double periodicityGap(const Refinement& r) {
  double worst = 0;
  for (std::size_t j = 0; j < r.y.front().size(); ++j)
    worst = std::max(worst,
                     std::abs(r.y.front()[j] - r.y.back()[j]) / (std::abs(r.y.front()[j]) + 1e-3));
  return worst;
}

TEST(LimitCycleJob, OneDaySeedRefinesToTheEntrainedCycle) {
  const Refinement r = refine(oneDaySeed(), "24");
  EXPECT_EQ(r.msg, kFound);
  ASSERT_GT(r.t.size(), 4u);
  ASSERT_EQ(r.y.size(), r.t.size());
  EXPECT_EQ(r.y.front().size(), 21u);
  EXPECT_DOUBLE_EQ(r.t.front(), 0.0);
  EXPECT_DOUBLE_EQ(r.t.back(), 24.0);
  EXPECT_LT(periodicityGap(r), 1e-5);
  const double diff = differenceFromReference(r, 24.0);
  RecordProperty("one-day difference from reference", std::to_string(diff));
  EXPECT_LT(diff, 1e-3);
  // The recorder does not run: LD.txt holds the zero rows preallocated for one day (50), as
  // the mesh has more points.
  EXPECT_EQ(r.ldRows, std::min<std::size_t>(50, r.t.size()));
}

// A one-day seed of every method, at the example's tolerances, with Refine 1 and 4: its
// printed times strictly increase (steps land on the light switches instead of shrinking
// around them below the six printed decimals), and it refines. The seed is checked as written,
// before any merging of equal times could hide them.
struct SeedCase {
  std::string method;
  int refine;
};

class EveryMethodsSeed : public ::testing::TestWithParam<SeedCase> {};

TEST_P(EveryMethodsSeed, HoldsNoEqualTimesAndRefines) {
  JobDir job;
  job.copyExample("entrained");
  job.write("Settings.txt", "solver=" + GetParam().method +
                                "\nrelt=1e-6\nabst=1e-8\nmaxStep=1\nrefine=" +
                                std::to_string(GetParam().refine) + "\n");
  job.run({"osc", "24"});
  ASSERT_EQ(job.returnMsg(), "");
  const Seed seed{job.read("Time.txt"), job.read("Data.txt")};
  const Rows times = parseRows(seed.time);
  ASSERT_GT(times.size(), 24u);
  for (std::size_t k = 1; k < times.size(); ++k)
    ASSERT_LT(times[k - 1].at(0), times[k].at(0)) << "row " << k + 1;
  // NMax above the seed's points (the second-order methods' seeds with Refine 4 hold 6,000).
  EXPECT_EQ(refine(seed, "24", "20000").msg, kFound);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, EveryMethodsSeed, ::testing::ValuesIn([] {
      std::vector<SeedCase> cases;
      for (const char* m : {"ode45", "ode23", "ode113", "ode15s", "ode23s", "ode23t", "ode23tb"})
        for (const int refine : {1, 4}) cases.push_back({m, refine});
      return cases;
    }()),
    [](const ::testing::TestParamInfo<SeedCase>& info) {
      return info.param.method + "_refine" + std::to_string(info.param.refine);
    });

TEST(LimitCycleJob, TenDaySeedConverges) {
  const Refinement r = refine(odeSeed("240"), "240");
  EXPECT_EQ(r.msg, kFound);
  ASSERT_FALSE(r.t.empty());
  EXPECT_DOUBLE_EQ(r.t.back(), 240.0);
  EXPECT_LT(periodicityGap(r), 1e-5);
  EXPECT_LT(differenceFromReference(r, 240.0), 1e-3);
}

// A seed that is one day of a transient from a state far off the cycle still converges to
// the entrained cycle.
TEST(LimitCycleJob, ATransientSeedConvergesToTheSameCycle) {
  std::string ones;
  for (int k = 0; k < 21; ++k) ones += "1.0\n";
  const Refinement r = refine(odeSeed("24", ones), "24");
  EXPECT_EQ(r.msg, kFound);
  EXPECT_LT(differenceFromReference(r, 24.0), 1e-3);
}

// The initial state held for a whole day, on a half-hour grid: the solver refines that mesh and
// finds a periodic solution, with more points than the seed. It is not the entrained cycle but
// another, unstable, periodic solution of the forced model; that it is one is checked by
// integrating the model from its first state over the day.
TEST(LimitCycleJob, AConstantSeedConvergesToAPeriodicSolutionOnARefinedMesh) {
  const std::vector<double> y0 = parseRows(oneDaySeed().data).front();
  Seed constant;
  for (int i = 0; i <= 48; ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f\n", 0.5 * i);
    constant.time += buf;
    for (double v : y0) {
      std::snprintf(buf, sizeof buf, "%f\t", v);
      constant.data += buf;
    }
    constant.data += "\n";
  }
  const Refinement r = refine(constant, "24");
  EXPECT_EQ(r.msg, kFound);
  EXPECT_GT(r.t.size(), 49u);
  EXPECT_LT(periodicityGap(r), 1e-5);
  EXPECT_GT(differenceFromReference(r, 24.0), 0.1);

  std::string states;
  for (double v : r.y.front()) states += std::to_string(v) + "\n";
  const Rows day = parseRows(odeSeed("24", states).data);
  double worst = 0;
  for (std::size_t j = 0; j < 21; ++j)
    worst = std::max(worst, std::abs(day.back()[j] - r.y.front()[j]) / std::abs(r.y.front()[j]));
  RecordProperty("constant-seed cycle, return after one day", std::to_string(worst));
  EXPECT_LT(worst, 1e-3);
}

// A seed without any cycle in it: every state grows linearly to ten times its value.
TEST(LimitCycleJob, ASeedThatIsNotPeriodicAtAllKeepsTheSeed) {
  const Rows cycle = parseRows(oneDaySeed().data);
  Seed ramp;
  for (int i = 0; i <= 48; ++i) {
    const double t = 0.5 * i;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f\n", t);
    ramp.time += buf;
    for (double v : cycle.front()) {
      std::snprintf(buf, sizeof buf, "%f\t", v * (1 + 9 * t / 24));
      ramp.data += buf;
    }
    ramp.data += "\n";
  }
  const Refinement r = refine(ramp, "24");
  EXPECT_EQ(r.msg, kNotConverged);
  EXPECT_EQ(r.timeText, ramp.time);
  EXPECT_EQ(r.dataText, ramp.data);
}

// The seed is written back as it was read: the same times and rows, in the same format.
TEST(LimitCycleJob, FailingSeedsAreWrittenBackUnchanged) {
  const Seed& s = oneDaySeed();
  // 20 output codes and 20 columns: the model needs 21 states.
  const std::string ops20 =
      "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n55\n59\n63\n67\n";
  Seed narrow{s.time, ""};
  for (const auto& row : parseRows(s.data)) {
    char buf[64];
    for (std::size_t j = 0; j < 20; ++j) {
      std::snprintf(buf, sizeof buf, "%f\t", row[j]);
      narrow.data += buf;
    }
    narrow.data += "\n";
  }
  // Two times out of order (rows 2 and 3 swap their times).
  auto lineEnd = [](const std::string& text, int lines) {
    std::size_t pos = 0;
    for (int k = 0; k < lines; ++k) pos = text.find('\n', pos) + 1;
    return pos;
  };
  Seed decreasing = s;
  const std::size_t a = lineEnd(s.time, 1), b = lineEnd(s.time, 2), c = lineEnd(s.time, 3);
  decreasing.time =
      s.time.substr(0, a) + s.time.substr(b, c - b) + s.time.substr(a, b - a) + s.time.substr(c);
  const std::size_t points = parseRows(s.time).size();
  // A seed of 17 significant digits ("precision=full"), used by a job of six decimals: it comes
  // back with every digit.
  Seed full;
  {
    JobDir job;
    job.copyExample("entrained");
    job.write("Settings.txt", job.read("Settings.txt") + "precision=full\n");
    job.run({"osc", "24"});
    ASSERT_EQ(job.returnMsg(), "");
    full = {job.read("Time.txt"), job.read("Data.txt")};
  }

  struct Case {
    const char* label;
    Seed seed;
    std::string nmax, ops, msg;
  };
  const Case cases[] = {
      {"20 columns", narrow, "5000", ops20, kNotFound},
      {"decreasing time", decreasing, "5000", "", kNotFound},
      {"NMax below the seed's points", s, std::to_string(points - 1), "", kNotConverged},
      {"NMax not a number", s, "many", "", kNotFound},
      {"NMax not whole", s, "500.5", "", kNotFound},
      {"17 digits", full, "10", "", kNotConverged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Refinement r = refine(c.seed, "24", c.nmax, c.ops);
    EXPECT_EQ(r.msg, c.msg);
    EXPECT_EQ(r.exitCode, 3);  // the seed was used
    EXPECT_EQ(r.timeText, c.seed.time);
    EXPECT_EQ(r.dataText, c.seed.data);
  }
  // NMax exactly the seed's points is enough here: the seed mesh already meets the tolerance.
  EXPECT_EQ(refine(s, "24", std::to_string(points)).msg, kFound);
}

// A seed that cannot be used ends the job with its message before anything is deleted: both
// seed files stay as they were.
TEST(LimitCycleJob, UnreadableSeedsEndTheJobAndStayByteForByte) {
  const Seed& s = oneDaySeed();
  struct Case {
    const char* label;
    std::string time, data;  // "-": the file is missing
    std::string msg;
    std::string ops = "";  // the job's ".ops" file, when not the example's
  };
  const std::string shortLast = s.data + "1.0\t2.0\t\n";
  const std::size_t rows = parseRows(s.data).size();
  const Case cases[] = {
      {"no Time.txt", "-", s.data, "Cannot open \"Time.txt\": No such file or directory."},
      {"no Data.txt", s.time, "-", "Cannot open \"Data.txt\": No such file or directory."},
      {"short last row", s.time, shortLast,
       "Cannot read \"Data.txt\": it ends with a row of 2 numbers after " + std::to_string(rows) +
           " full rows; every row of the seed needs 21, one per output code of the job."},
      {"text in Time.txt", "0\n12\nnoon\n", s.data,
       "Cannot read \"Time.txt\", line 3: \"noon\" is not a number (a limit-cycle seed holds "
       "numbers only)."},
      {"text in Data.txt", s.time, "1 2 3 x\n",
       "Cannot read \"Data.txt\", line 1: \"x\" is not a number (a limit-cycle seed holds "
       "numbers only)."},
      {"times and rows do not match", "0\n24\n", s.data,
       "The limit-cycle seed does not fit together: \"Time.txt\" holds 2 times, \"Data.txt\" " +
           std::to_string(rows) + " rows of 21 values."},
      {"no output codes", s.time, s.data,
       "The limit-cycle seed cannot be used: the job's \".ops\" file lists no output codes, and "
       "every row of the seed needs one value per output code.",
       "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    JobDir job;
    job.copyExample("entrained");
    job.write("Settings.txt", "solver=bvp4c\nNMax=5000\n");
    if (!c.ops.empty()) job.write("osc.ops", c.ops);
    if (c.time != "-") job.write("Time.txt", c.time);
    if (c.data != "-") job.write("Data.txt", c.data);
    const jobs::ProcessResult r = job.run({"osc", "24"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(job.returnMsg(), c.msg);
    EXPECT_EQ(job.exists("Time.txt"), c.time != "-");
    EXPECT_EQ(job.exists("Data.txt"), c.data != "-");
    if (c.time != "-") {
      EXPECT_EQ(job.read("Time.txt"), c.time);
    }
    if (c.data != "-") {
      EXPECT_EQ(job.read("Data.txt"), c.data);
    }
    EXPECT_FALSE(job.exists("LD.txt"));  // no result file written
  }
}

// A seed whose six printed decimals show two steps at the same time (steps shorter than 5e-7 h)
// refines: each run of equal times is merged into its last row before the solve.
TEST(LimitCycleJob, ASeedWithRepeatedPrintedTimesRefines) {
  const Seed& s = oneDaySeed();
  std::istringstream times(s.time), rows(s.data);
  std::string timeLine, rowLine, time, data;
  std::size_t repeated = 0;
  for (std::size_t k = 0; std::getline(times, timeLine) && std::getline(rows, rowLine); ++k) {
    if (k > 0 && k % 40 == 0) {  // the same time printed once more, a step earlier
      time += timeLine + "\n";
      data += rowLine + "\n";
      ++repeated;
    }
    time += timeLine + "\n";
    data += rowLine + "\n";
  }
  ASSERT_GT(repeated, 2u);
  const Refinement r = refine({time, data}, "24");
  EXPECT_EQ(r.msg, kFound);
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_FALSE(r.t.empty());
  EXPECT_EQ(r.t.back(), 24.0);
  EXPECT_LT(periodicityGap(r), 1e-5);
}

// The recorder does not run in a refinement, so the light, temperature and parameter tables
// keep their preallocated zero rows (50 per simulated day), cut to the number of mesh points.
TEST(LimitCycleJob, TheOtherResultTablesHoldZerosTrimmedToTheMesh) {
  for (const std::string hours : {"24", "240"}) {
    SCOPED_TRACE(hours);
    JobDir job;
    job.copyExample("entrained");
    job.write("Settings.txt", "solver=bvp4c\nNMax=5000\n");
    job.write("Temp.txt", "0 20\n12 25\n");
    job.write("osc.pmpt", "30 100 200 1.5 f\n");  // parameter 30, outside the seed's day
    job.write("Time.txt", oneDaySeed().time);
    job.write("Data.txt", oneDaySeed().data);
    job.run({"osc", hours});
    EXPECT_EQ(job.returnMsg(), kFound);
    const std::size_t points = parseRows(job.read("Time.txt")).size();  // of the refined mesh
    ASSERT_GT(points, 4u);
    const std::size_t rows = std::min<std::size_t>(points, std::stoul(hours) * 50 / 24);
    std::string zeros, zeroLines;
    for (std::size_t k = 0; k < rows; ++k) {
      zeros += "0.000000\t\n";
      zeroLines += "0.000000\n";
    }
    EXPECT_EQ(job.read("LD.txt"), zeros);
    EXPECT_EQ(job.read("Temp.txt"), zeroLines);
    EXPECT_EQ(job.read("ParamVals.txt"), "30.000000\t\n" + zeros);
  }
}

// State perturbations split an integration into segments, but not a refinement: the seed is
// refined once, over its whole span, also where the records leave the run no segment at all
// (every record at or before 0 h and at or after the run's end).
TEST(LimitCycleJob, AStatePerturbationDoesNotSplitTheRefinement) {
  const struct {
    std::string stpt, hours;
  } cases[] = {{"3 12 0 a\n", "24"}, {"1 0 1 f\n", "0"}, {"1 -1 1 f\n1 -1 1 f\n", "-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stpt + " over " + c.hours + " h");
    JobDir job;
    job.copyExample("entrained");
    job.write("Settings.txt", "solver=bvp4c\nNMax=5000\n");
    job.write("osc.stpt", c.stpt);
    job.write("Time.txt", oneDaySeed().time);
    job.write("Data.txt", oneDaySeed().data);
    EXPECT_EQ(job.run({"osc", c.hours}).exitCode, 0);
    EXPECT_EQ(job.returnMsg(), kFound);
    const Rows t = parseRows(job.read("Time.txt"));
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.front()[0], 0.0);
    EXPECT_EQ(t.back()[0], 24.0);
  }
}

}  // namespace
