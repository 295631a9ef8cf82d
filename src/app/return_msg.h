#pragma once
#include <stdexcept>
#include <string>

namespace vemtor {

// "ReturnMsg.txt" could not be written; the program does not catch it.
struct StatusFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes `s` unchanged as the whole content of "ReturnMsg.txt". The text goes to a temporary
// file that then replaces "ReturnMsg.txt" (a link of that name is replaced, never followed), so
// the file holds either its earlier content or all of `s`. Raises StatusFileError on a failure.
void ReturnMsg(const std::string& s);

}  // namespace vemtor
