// "precision=full": every value of every result file with 17 significant digits, the same
// values as the six-decimal files; any other value changes no byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/jobs/job_dir.h"
#include "support/number_rows.h"

namespace {

using jobs::JobDir;

const char* const kResultFiles[] = {"Time.txt", "Data.txt", "LD.txt", "Temp.txt", "ParamVals.txt"};

// The entrained example over two days with a temperature schedule and a parameter window,
// so that every numeric result file is written; `extra` is appended to "Settings.txt".
std::map<std::string, std::string> resultsOf(const std::string& extra) {
  JobDir job;
  job.copyExample("entrained");
  job.write("Settings.txt", job.read("Settings.txt") + extra);
  job.write("Temp.txt", "0 20.5\n12 22.25\n");
  job.write("osc.pmpt", "12 24 36 0.5 f\n");
  const jobs::ProcessResult r = job.run({"osc", "48"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(job.returnMsg(), "");
  std::map<std::string, std::string> files;
  for (const char* name : kResultFiles)
    if (job.exists(name)) files[name] = job.read(name);
  return files;
}

std::string format(const char* fmt, double v) {
  char out[400];
  std::snprintf(out, sizeof out, fmt, v);
  return out;
}

// The file with every number rewritten by `rewrite`; tabs and line ends kept.
template <typename F>
std::string mapNumbers(const std::string& text, F rewrite) {
  std::string out, token;
  for (const char c : text) {
    if (c == '\t' || c == '\n') {
      if (!token.empty()) out += rewrite(token);
      token.clear();
      out += c;
    } else {
      token += c;
    }
  }
  return out + token;
}

TEST(PrecisionJob, FullWritesTheSameValuesWithSeventeenDigits) {
  const auto six = resultsOf("");
  const auto full = resultsOf("precision=full\n");
  ASSERT_EQ(six.size(), std::size(kResultFiles));
  ASSERT_EQ(full.size(), six.size());
  std::size_t notSixDecimals = 0;
  for (const auto& [name, text] : full) {
    // Each number is "%.17g" of the value it reads back as ...
    const std::string canonical = mapNumbers(text, [](const std::string& t) {
      return format("%.17g", std::strtod(t.c_str(), nullptr));
    });
    EXPECT_EQ(canonical, text) << name;
    // ... and that value, printed with six decimals, is the six-decimal file.
    const std::string rounded = mapNumbers(text, [&](const std::string& t) {
      notSixDecimals += t.find('.') == std::string::npos || t.size() - t.find('.') != 7;
      return format("%f", std::strtod(t.c_str(), nullptr));
    });
    EXPECT_EQ(rounded, six.at(name)) << name;
  }
  EXPECT_GT(notSixDecimals, 1000u);
  EXPECT_EQ(full.at("ParamVals.txt").substr(0, 3), "12\t");
}

TEST(PrecisionJob, AnyOtherValueChangesNoByte) {
  const auto six = resultsOf("");
  for (const std::string value : {"Full", "", "full ", "17"})
    EXPECT_EQ(resultsOf("precision=" + value + "\n"), six) << value;
}

TEST(PrecisionJob, AFullPrecisionSeedRefinesLikeAnyOther) {
  std::map<std::string, testing_support::NumberRows> refined;
  for (const std::string extra : {"", "precision=full\n"}) {
    JobDir job;
    job.copyExample("entrained");
    job.write("Settings.txt", job.read("Settings.txt") + extra);
    job.run({"osc", "24"});
    ASSERT_EQ(job.returnMsg(), "");
    job.remove("LD.txt");  // fresh inputs; Time.txt and Data.txt become the seed
    job.remove("osc.ops");
    job.copyExample("entrained");
    job.write("Settings.txt", "solver=bvp4c\nNMax=5000\n" + extra);
    const jobs::ProcessResult r = job.run({"osc", "24"});
    EXPECT_EQ(job.returnMsg(), "Limit cycle found successfully!") << extra << r.err;
    refined[extra] = testing_support::numberRowsOf(job.read("Data.txt"));
  }
  // Both seeds lead to the same cycle.
  const auto& six = refined[""];
  const auto& full = refined["precision=full\n"];
  ASSERT_FALSE(six.empty());
  ASSERT_FALSE(full.empty());
  ASSERT_EQ(six.front().size(), 21u);
  ASSERT_EQ(full.front().size(), 21u);
  for (std::size_t k = 0; k < 21; ++k) EXPECT_NEAR(six.front()[k], full.front()[k], 1e-4) << k;
}

}  // namespace
