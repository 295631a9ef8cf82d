#pragma once
// The informational command lines: exactly "--version", "--help" (or "-h") or "--codes" as the
// only argument prints to standard output and touches no file.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vemtor {

// The program's version, as the build names it.
const char* programVersion();

// When `args` (the arguments after the program name) is one informational flag, prints its
// answer to `out` and returns the exit status; otherwise returns nothing and prints nothing.
std::optional<int> answerInfoFlag(const std::vector<std::string>& args, std::FILE* out);

}  // namespace vemtor
