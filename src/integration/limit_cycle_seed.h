#pragma once
// Reading the seed of a limit-cycle refinement ("Time.txt" and "Data.txt" of an earlier run)
// and the "NMax" setting's text.
#include <cstddef>
#include <string>
#include <vector>

namespace vemtor {

// Largest number of mesh points a refinement may use, whatever "NMax" says: a mesh point of the
// 21-state model costs about 15 kB in the solver.
constexpr std::size_t kMaxMeshPoints = 20000;

// Every number of the file, read with "%f" across line ends. A text that is not a number is an
// error that names the file, the line and the text.
std::vector<double> readSeedTimes(const std::string& fileName);

// The numbers of the file in groups of `numOps`, following the count of numbers, not the lines.
// A group shorter than `numOps` at the end, or a text that is not a number, is an error that
// names the file.
std::vector<std::vector<double>> readSeedStates(const std::string& fileName, std::size_t numOps);

// A whole seed: times and one state row per time.
struct LimitCycleSeed {
  std::vector<double> t;
  std::vector<std::vector<double>> y;
};

// Reads and checks the whole seed ("Time.txt" and "Data.txt" in the current directory) for a
// job of `numOps` output codes, and leaves both files as they are. A seed that cannot be used
// (a file that cannot be read, a text that is not a number, a short last group, a count of
// times other than the count of rows, a job without output codes) is an error that says why.
LimitCycleSeed readLimitCycleSeed(std::size_t numOps);

// The seed with each run of consecutive rows of equal times replaced by its last row. Six
// decimals print two steps closer than 5e-7 h at the same time; the later row is the one the
// run reached.
LimitCycleSeed mergeRepeatedTimes(const LimitCycleSeed& seed);

// True when six decimals ("%f", the result files' default) print every number of the seed
// exactly, as they print a seed that an earlier job wrote with them.
bool sixDecimalsHold(const LimitCycleSeed& seed);

// The "NMax" text as the mesh-point limit of the solver: a whole number of at least 2 in the
// number syntax of the settings; values above kMaxMeshPoints count as kMaxMeshPoints. Anything
// else is an error that names the text.
std::size_t meshPointLimit(const std::string& NMax);

}  // namespace vemtor
