#pragma once
// "Settings.txt": key=value lines with the job's method, tolerances and step limits.
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job/run_context.h"

namespace vemtor {

// The keys the program reads; any other key is skipped with a warning on standard error.
inline constexpr std::array<std::string_view, 8> kSettingKeys = {
    "maxStep", "relt", "abst", "refine", "solver", "NMax", "envFile", "precision"};

// The values of "Settings.txt"; a key the file lacks leaves its field unset.
struct RunSettings {
  std::optional<double> maxStep;
  std::optional<double> relt;
  std::optional<double> abst;
  std::optional<double> refine;
  std::optional<std::string> ODESolver;
  std::optional<std::string> NMax;  // kept as the text of the file
  // The value texts of the numeric keys as written, with their lines, for messages.
  struct Written {
    std::string text;
    std::size_t line = 0;
  };
  std::map<std::string, Written> written;
  // The lines without "=", which set nothing (a key that the job then lacks is named with them).
  std::vector<Written> withoutEquals;
};

// Reads "Settings.txt" (a missing file fails with "File not found."), stores an "envFile"
// value in ENVFILE, sets FULL_PRECISION for "precision=full" and deletes the file. Keys are
// compared exactly; the last line of a key wins; unknown keys, blank lines and lines without "="
// are skipped.
RunSettings readSettings(RunContext& ctx);

// For a key the settings lack: "; line N, "TEXT", has no "=", so it sets nothing" when a line
// without "=" starts with the key (in any case), else nothing.
std::string missingKeyHint(const RunSettings& s, std::string_view key);

}  // namespace vemtor
