#pragma once
// Warnings about "Settings.txt" lines that are read but probably not what the author meant:
// a key the program does not know, and blanks around the "=". They go to standard error
// only; the job runs as the lines say.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vemtor {

// a and b alike but for the case of ASCII letters.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// Of `known`, the key closest to `key`: equal but for case first, otherwise the least edit
// distance (the first of equals).
std::string_view closestKey(std::string_view key, std::span<const std::string_view> known);

// The warning for the line `key`=`value`, or nothing when the key is one of `known` and no
// blank touches the "=".
std::optional<std::string> settingLineWarning(const std::string& key, const std::string& value,
                                              std::span<const std::string_view> known);

}  // namespace vemtor
