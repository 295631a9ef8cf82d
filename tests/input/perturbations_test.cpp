/*
 * Covers the reading of perturbation records and the cutting of a run into time spans.
 * readPerturbations fills the lists in RunContext from "m.pmpt" and "m.stpt"; buildTimespans turns
 * state perturbations and an end time into rows of start and end. Both keep the order of the
 * records, so spans may run backwards in time.
 */
#include "input/perturbations.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scoped_work_dir.h"

namespace {

using testing_support::ScopedWorkDir;
using vemtor::RunContext;
using vemtor::StatePerturbation;
using Rows = std::vector<std::vector<double>>;

Rows rowsOf(const vemtor::Matrix& m) {
  Rows out;
  for (std::size_t r = 1; r <= m.rows(); ++r) out.push_back(m.row(r));
  return out;
}

// Only the times matter to the span tests, so state, size and type are fixed fillers.
std::vector<StatePerturbation> at(std::vector<double> times) {
  std::vector<StatePerturbation> out;
  for (double t : times) out.push_back({1, t, 0, 'a'});
  return out;
}

TEST(Timespans, WorkedExamplesAndEdgeCases) {
  struct Case {
    std::vector<double> times;
    double tmax;
    Rows expected;
  };
  // The first span starts at 0, or at the first time if that is not above 0. Equal neighbours give
  // no span, so {24, 24, 48} cuts at 24 once, but a later return to 24 is kept. A last span up to
  // tmax is added only when the last time is below it: with 150 and tmax 120 the run ends at 150.
  const Case cases[] = {
      {{}, 120, {{0, 120}}},
      {{24, 24, 48}, 120, {{0, 24}, {24, 48}, {48, 120}}},
      {{0, 72}, 120, {{0, 72}, {72, 120}}},
      {{0, 72}, 72, {{0, 72}}},
      {{150}, 120, {{0, 150}}},
      {{48, 24}, 120, {{0, 48}, {48, 24}, {24, 120}}},
      {{24, 48, 24}, 120, {{0, 24}, {24, 48}, {48, 24}, {24, 120}}},
      {{0}, 120, {{0, 120}}},
      {{-5, 10}, 120, {{-5, 10}, {10, 120}}},
      {{0}, 0, {}},
      {{-1}, -2, {}},
  };
  for (const Case& c : cases) {
    const vemtor::Matrix t = vemtor::buildTimespans(at(c.times), c.tmax);
    EXPECT_EQ(rowsOf(t), c.expected) << "times " << c.times.size() << " tmax " << c.tmax;
    // Even a result without rows keeps its two columns.
    EXPECT_EQ(t.cols(), 2u);
  }
}

TEST(Perturbations, RecordsAreReadInFileOrderAndParametersDeduplicated) {
  ScopedWorkDir dir;
  dir.write("m.pmpt", "7 24 36 0.5 f\n3 0 10 2 a\n7 48 60 1 A\n12\t1 2 3 x\r\n");
  dir.write("m.stpt", "3 48 0 a\n1 24 -0.5 s\n");
  RunContext ctx;
  ctx.PETURBED_PARAMS = {99};  // cleared at the start
  vemtor::readPerturbations(ctx, "m");
  ASSERT_EQ(ctx.PARAM_PET.size(), 4u);
  EXPECT_EQ(ctx.PARAM_PET[0].param, 7);
  EXPECT_EQ(ctx.PARAM_PET[0].on, 24);
  EXPECT_EQ(ctx.PARAM_PET[0].off, 36);
  EXPECT_EQ(ctx.PARAM_PET[0].size, 0.5);
  EXPECT_EQ(ctx.PARAM_PET[0].type, 'f');
  EXPECT_EQ(ctx.PARAM_PET[2].type, 'A');
  EXPECT_EQ(ctx.PARAM_PET[3].type, 'x');
  // The parameters 7, 3, 7, 12 come out once each and in ascending order, although PARAM_PET keeps
  // all four records as read.
  EXPECT_EQ(ctx.PETURBED_PARAMS, (std::vector<double>{3, 7, 12}));
  ASSERT_EQ(ctx.STATE_PET.size(), 2u);
  EXPECT_EQ(ctx.STATE_PET[0].state, 3);
  EXPECT_EQ(ctx.STATE_PET[0].time, 48);
  EXPECT_EQ(ctx.STATE_PET[1].time, 24);  // not sorted
  EXPECT_EQ(ctx.STATE_PET[1].size, -0.5);
  EXPECT_EQ(ctx.STATE_PET[1].type, 's');
  EXPECT_EQ(dir.files(), (std::set<std::string>{"m.pmpt", "m.stpt"}));
}

TEST(Perturbations, AbsentOrEmptyFilesLeaveTheListsEmpty) {
  ScopedWorkDir dir;
  RunContext ctx;
  // A leftover entry shows that the state list is cleared even when there is no file to read.
  ctx.STATE_PET = at({1});
  vemtor::readPerturbations(ctx, "m");
  EXPECT_TRUE(ctx.PARAM_PET.empty() && ctx.PETURBED_PARAMS.empty() && ctx.STATE_PET.empty());
  dir.write("m.pmpt", "\n");
  dir.write("m.stpt", "");
  vemtor::readPerturbations(ctx, "m");
  EXPECT_TRUE(ctx.PARAM_PET.empty() && ctx.PETURBED_PARAMS.empty() && ctx.STATE_PET.empty());
}

TEST(Perturbations, ARecordThatDoesNotFitNamesFileAndRecord) {
  ScopedWorkDir dir;
  dir.write("m.stpt", "3 48 0 a\n3 48 0 a extra\n");
  RunContext ctx;
  try {
    vemtor::readPerturbations(ctx, "m");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot read \"m.stpt\", line 2: the record \"extra\" does not fit the layout "
                 "\"%d %f %f %c\" (a whole number was expected at \"extra\").");
  }
}

}  // namespace
