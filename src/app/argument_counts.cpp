/*
 * Finds an operation's declared limits in a fixed table and throws when a call exceeds them. A
 * caller gets a row from signatureOf and hands it to checkArgumentCounts, which builds the error
 * text from that same row. Fewer arguments than declared pass.
 */
#include "app/argument_counts.h"

#include <array>

namespace vemtor {

namespace {

// Each row gives name, reported line, inputs and outputs; keep the array size equal to the number
// of rows.
constexpr std::array<OperationSignature, 14> kSignatures{{
    {"vemtor_06", 1, 3, 0},
    {"vemtor_06/run", 25, 2, 0},
    {"vemtor_06/state_t", 304, 2, 1},
    {"vemtor_06/param_t", 328, 1, 1},
    {"vemtor_06/WriteData", 347, 3, 1},
    {"vemtor_06/TEMP", 397, 1, 1},
    {"vemtor_06/LD", 423, 1, 1},
    {"vemtor_06/runSolver", 450, 4, 1},
    {"vemtor_06/bcjac", 521, 2, 2},
    {"vemtor_06/bc", 530, 2, 1},
    {"vemtor_06/ReturnMsg", 536, 1, 0},
    {"vemtor_06/equations", 543, 2, 1},
    {"vemtor_06/DoCalculations", 770, 1, 0},
    {"vemtor_06/final", 775, 1, 0},
}};

// The count is the declared limit, not the number passed: four arguments to vemtor_06 give "inputs
// (3)".
std::string message(const OperationSignature& op, const char* what, int count) {
  const std::string name(op.name);
  return "Run-time Error: File: " + name + " Line: " + std::to_string(op.line) +
         " Column: 1 The function \"" + name +
         "\" was called with more than the declared number of " + what + " (" +
         std::to_string(count) + ").";
}

}  // namespace

const OperationSignature& signatureOf(std::string_view operation) {
  const std::string qualified = "vemtor_06/" + std::string(operation);
  // Both forms are accepted: "run" matches through the added prefix, "vemtor_06" matches its row
  // directly.
  for (const OperationSignature& s : kSignatures)
    if (s.name == operation || s.name == qualified) return s;
  throw std::out_of_range("no operation named " + std::string(operation));
}

std::string tooManyInputsMessage(const OperationSignature& op) {
  return message(op, "inputs", op.inputs);
}

std::string tooManyOutputsMessage(const OperationSignature& op) {
  return message(op, "outputs", op.outputs);
}

void checkArgumentCounts(const OperationSignature& op, int nargin, int nargout) {
  if (nargout > op.outputs) throw ArgumentCountError(tooManyOutputsMessage(op));
  if (nargin > op.inputs) throw ArgumentCountError(tooManyInputsMessage(op));
}

}  // namespace vemtor
