#pragma once
// The declared argument and result counts of the program's operations and the messages for
// a call with more than those.
#include <stdexcept>
#include <string>
#include <string_view>

namespace vemtor {

struct OperationSignature {
  std::string_view name;  // "vemtor_06" or "vemtor_06/<operation>"
  int line;
  int inputs;
  int outputs;
};

// The signature of "vemtor_06" itself or of one of its operations ("run", "WriteData", ...);
// throws std::out_of_range for an unknown name.
const OperationSignature& signatureOf(std::string_view operation);

std::string tooManyInputsMessage(const OperationSignature& op);
std::string tooManyOutputsMessage(const OperationSignature& op);

// A call that does not fit the declared counts; the program does not catch it.
struct ArgumentCountError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Raises ArgumentCountError when more results than declared are asked for (tested first) or
// more arguments than declared are given.
void checkArgumentCounts(const OperationSignature& op, int nargin, int nargout);

}  // namespace vemtor
