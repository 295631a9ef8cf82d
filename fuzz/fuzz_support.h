#pragma once
// Shared pieces of the reader fuzz targets: a private working directory for the readers that
// read named files, and the rule for what a reader may raise.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fuzz {

// Makes a fresh directory (in memory where the system has /dev/shm) the current one, once.
inline void enterScratchDir() {
  static const bool entered = [] {
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "vemtor-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) std::abort();
    return true;
  }();
  (void)entered;
}

inline void writeFile(const std::string& name, std::string_view content) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) std::abort();
}

inline bool exists(const std::string& name) { return std::filesystem::exists(name); }

inline std::string_view asText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Fails the run: the invariant `what` does not hold.
[[noreturn]] inline void violated(const char* what) {
  std::fprintf(stderr, "invariant violated: %s\n", what);
  std::abort();
}
inline void require(bool ok, const char* what) {
  if (!ok) violated(what);
}

// Runs `read`; a std::runtime_error (bad input, reported to the user) is a valid outcome and
// gives false, while any other exception is a fault of the program and stops the fuzzer.
template <typename Read>
bool readsOrReports(Read&& read) {
  try {
    read();
    return true;
  } catch (const std::runtime_error& e) {
    require(*e.what() != '\0', "an error without a message");
    return false;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unexpected exception: %s\n", e.what());
    std::abort();
  }
}

// Lines of a text as the readers count them ("\n", "\r\n" or a lone "\r" end one).
inline std::size_t lineCount(std::string_view text) {
  std::size_t lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      ++lines;
  return lines;
}

}  // namespace fuzz
