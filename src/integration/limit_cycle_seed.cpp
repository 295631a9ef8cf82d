/*
 * Loads a limit-cycle seed from two text files and checks that it fits together.
 * readLimitCycleSeed reads the times, then the states, and demands one row per time;
 * mergeRepeatedTimes and sixDecimalsHold work on the finished seed without changing it. Text that
 * stops a scan before the end of the file throws, so no partly read seed is returned.
 */
#include "integration/limit_cycle_seed.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "runtime/text/str2double.h"
#include "runtime/text/text_file.h"

namespace vemtor {

namespace {

[[noreturn]] void notANumber(rt::InputFile& in) {
  throw std::runtime_error("Cannot read " + rt::quoteText(in.name()) + ", line " +
                           std::to_string(in.line()) + ": " + rt::quoteText(in.restOfLine()) +
                           " is not a number (a limit-cycle seed holds numbers only).");
}

// After a scan that stopped early: true at the end of the file, an error before a text that is
// not a number.
bool atEndOrFail(rt::InputFile& in) {
  // White space is skipped first so that a final line end does not count as unread text.
  in.cursor().skipSpace();
  if (!in.atEnd()) notANumber(in);
  return true;
}

}  // namespace

std::vector<double> readSeedTimes(const std::string& fileName) {
  rt::InputFile in(fileName);
  std::vector<double> t = in.scanReals();
  atEndOrFail(in);
  return t;
}

std::vector<std::vector<double>> readSeedStates(const std::string& fileName, std::size_t numOps) {
  rt::InputFile in(fileName);
  std::vector<std::vector<double>> y;
  // Rows of zero numbers would never use up the file, so this case is settled before the loop.
  if (numOps == 0) {
    in.cursor().skipSpace();
    if (in.atEnd()) return y;
    throw std::runtime_error("Cannot read " + rt::quoteText(fileName) +
                             " as a limit-cycle seed: the job has no output codes.");
  }
  while (!in.atEnd()) {
    std::vector<double> group = in.scanReals(numOps);
    if (group.size() == numOps) {
      y.push_back(std::move(group));
      continue;
    }
    // A short group means that the scan met the end of the file or a text. The text case throws
    // here, so the check below sees only the end: with numOps = 21, 45 numbers make two rows and
    // leave 3 over, which is an error, while an empty group is just trailing white space.
    atEndOrFail(in);
    if (!group.empty())
      throw std::runtime_error("Cannot read " + rt::quoteText(fileName) +
                               ": it ends with a row of " + std::to_string(group.size()) +
                               (group.size() == 1 ? " number after " : " numbers after ") +
                               std::to_string(y.size()) +
                               " full rows; every row of the seed "
                               "needs " +
                               std::to_string(numOps) + ", one per output code of the job.");
  }
  return y;
}

LimitCycleSeed readLimitCycleSeed(std::size_t numOps) {
  LimitCycleSeed seed;
  seed.t = readSeedTimes("Time.txt");
  // Stops ahead of readSeedStates, which would accept a blank file for zero output codes.
  if (numOps == 0)
    throw std::runtime_error(
        "The limit-cycle seed cannot be used: the job's \".ops\" file lists no output codes, "
        "and every row of the seed needs one value per output code.");
  seed.y = readSeedStates("Data.txt", numOps);
  if (seed.t.size() != seed.y.size())
    throw std::runtime_error("The limit-cycle seed does not fit together: \"Time.txt\" holds " +
                             std::to_string(seed.t.size()) + " times, \"Data.txt\" " +
                             std::to_string(seed.y.size()) + " rows of " + std::to_string(numOps) +
                             " values.");
  return seed;
}

LimitCycleSeed mergeRepeatedTimes(const LimitCycleSeed& seed) {
  LimitCycleSeed merged;
  for (std::size_t i = 0; i < seed.t.size(); ++i) {
    // Compares exactly, and only with the last time kept: times 0, 1, 1, 2 become 0, 1, 2 with the
    // row of the second 1.
    if (!merged.t.empty() && merged.t.back() == seed.t[i]) {
      merged.y.back() = seed.y[i];
      continue;
    }
    merged.t.push_back(seed.t[i]);
    merged.y.push_back(seed.y[i]);
  }
  return merged;
}

bool sixDecimalsHold(const LimitCycleSeed& seed) {
  const auto holds = [](double v) {
    // The largest double takes 317 characters in "%f", sign and decimals included, so the text is
    // never cut.
    char text[400];
    std::snprintf(text, sizeof text, "%f", v);
    // 0.5 survives the round trip; 1e-7 prints as 0.000000 and does not.
    return std::strtod(text, nullptr) == v;
  };
  for (const double t : seed.t)
    if (!holds(t)) return false;
  for (const std::vector<double>& row : seed.y)
    for (const double v : row)
      if (!holds(v)) return false;
  return true;
}

std::size_t meshPointLimit(const std::string& NMax) {
  const double v = rt::str2double(NMax);
  // The negated comparison refuses NaN as well.
  if (!(v >= 2) || v != std::floor(v))
    throw std::runtime_error("NMax " + rt::quoteText(NMax) +
                             " is not a whole number of mesh points of at least 2.");
  // Capping comes before the cast because converting a double too large for size_t, or infinity,
  // is undefined.
  return v >= double(kMaxMeshPoints) ? kMaxMeshPoints : static_cast<std::size_t>(v);
}

}  // namespace vemtor
