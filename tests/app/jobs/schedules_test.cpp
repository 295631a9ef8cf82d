// Light and temperature schedules and "Vern.txt" carried through a whole job, run as a real
// process; every row of the result tables must describe the time on the same line of Time.txt.
#include <gtest/gtest.h>

#include <string>

#include "app/jobs/job_dir.h"
#include "app/jobs/result_tables.h"

namespace {

using jobs::JobDir;
using jobs::Rows;

// The example's parameters and initial state over 48 h with the given light schedule; the
// outputs are the 21 states and the light-dependent codes 17 (zero in the dark) and 45 (zero
// in the light).
void lightJob(const JobDir& job, const std::string& ld) {
  job.copyExample("entrained");
  job.write("Settings.txt", jobs::settings("ode45", 1, 2));
  job.write("osc.ops", jobs::stateCodes() + "17\n45\n");
  job.write("LD.txt", ld);
}

const std::string kTwoColumnLight = "0\t1\t0.25\n12\t0\t0.75\n24\t1\t0.25\n36\t0\t0.75\n";
const Rows kTwoColumnSchedule = {{0, 1, 0.25}, {12, 0, 0.75}, {24, 1, 0.25}, {36, 0, 0.75}};

TEST(Schedules, TwoLightColumnsAreRecordedAndOnlyTheFirstDrivesTheModel) {
  JobDir job;
  lightJob(job, kTwoColumnLight);
  job.run({"osc", "48"});
  ASSERT_EQ(job.returnMsg(), "");
  const std::vector<double> times = jobs::parseColumn(job.read("Time.txt"));
  const Rows data = jobs::parseTable(job.read("Data.txt"));
  const Rows light = jobs::parseTable(job.read("LD.txt"));
  ASSERT_GT(times.size(), 48u);
  ASSERT_EQ(data.size(), times.size());
  ASSERT_EQ(light.size(), times.size());
  EXPECT_EQ(times.front(), 0);
  EXPECT_EQ(times.back(), 48);
  std::size_t checked = 0;
  for (std::size_t k = 0; k < times.size(); ++k) {
    ASSERT_EQ(light[k].size(), 2u) << "line " << k + 1;
    ASSERT_EQ(data[k].size(), 23u) << "line " << k + 1;
    if (jobs::nearAny(times[k], {12, 24, 36})) continue;
    ++checked;
    EXPECT_EQ(light[k][0], jobs::inForce(kTwoColumnSchedule, times[k], 1)) << "t " << times[k];
    EXPECT_EQ(light[k][1], jobs::inForce(kTwoColumnSchedule, times[k], 2)) << "t " << times[k];
    // The output codes of the same line were computed with that line's light.
    if (light[k][0] == 0) {
      EXPECT_EQ(data[k][21], 0) << "code 17 in the dark, t " << times[k];
      EXPECT_GT(data[k][22], 0) << "code 45 in the dark, t " << times[k];
    } else {
      EXPECT_GT(data[k][21], 0) << "code 17 in the light, t " << times[k];
      EXPECT_EQ(data[k][22], 0) << "code 45 in the light, t " << times[k];
    }
  }
  EXPECT_GT(checked, times.size() / 2);

  JobDir other;  // other values in the second light column
  lightJob(other, "0\t1\t5\n12\t0\t9\n24\t1\t5\n36\t0\t9\n");
  other.run({"osc", "48"});
  EXPECT_EQ(other.read("Time.txt"), job.read("Time.txt"));
  EXPECT_EQ(other.read("Data.txt"), job.read("Data.txt"));
}

// "0 20 6" and "25" give the rows (0, 20) and (6, 25); the temperature is recorded, not used.
TEST(Schedules, TemperatureIsRecordedPerRowAndLeavesTheSolutionAlone) {
  JobDir job;
  lightJob(job, kTwoColumnLight);
  job.write("Temp.txt", "0 20 6\n25\n30 18\n");
  job.run({"osc", "48"});
  ASSERT_EQ(job.returnMsg(), "");
  const std::vector<double> times = jobs::parseColumn(job.read("Time.txt"));
  const std::vector<double> temps = jobs::parseColumn(job.read("Temp.txt"));
  ASSERT_EQ(temps.size(), times.size());
  const Rows schedule = {{0, 20}, {6, 25}, {30, 18}};
  for (std::size_t k = 0; k < times.size(); ++k) {
    if (jobs::nearAny(times[k], {6, 30})) continue;
    EXPECT_EQ(temps[k], jobs::inForce(schedule, times[k])) << "t " << times[k];
  }

  JobDir without;
  lightJob(without, kTwoColumnLight);
  without.run({"osc", "48"});
  EXPECT_EQ(without.read("Data.txt"), job.read("Data.txt"));
  EXPECT_FALSE(without.exists("Temp.txt"));
}

TEST(Schedules, VernLinesComeBackByteForByte) {
  const std::string vern = "Model osc, version 2\r\n100% \\n %s %d\r\n\r\nlast line without end";
  JobDir job;
  lightJob(job, kTwoColumnLight);
  job.write("Vern.txt", vern);
  job.run({"osc", "12"});
  ASSERT_EQ(job.returnMsg(), "");
  EXPECT_EQ(job.read("Vern.txt"), vern);
}

}  // namespace
