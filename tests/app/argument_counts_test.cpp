/*
 * Checks the wording and the order of the errors for an operation called with too many inputs or
 * outputs. The limits and line numbers are written out here, so a change in the signatures that
 * signatureOf returns makes a test fail. The first two tests compare whole messages, and the last
 * one goes through checkArgumentCounts, which throws.
 */
#include "app/argument_counts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vemtor::signatureOf;

TEST(ArgumentCounts, MessagesOfTheMainOperation) {
  const vemtor::OperationSignature& main = signatureOf("vemtor_06");
  EXPECT_EQ(vemtor::tooManyOutputsMessage(main),
            "Run-time Error: File: vemtor_06 Line: 1 Column: 1 The function \"vemtor_06\" was "
            "called with more than the declared number of outputs (0).");
  EXPECT_EQ(vemtor::tooManyInputsMessage(main),
            "Run-time Error: File: vemtor_06 Line: 1 Column: 1 The function \"vemtor_06\" was "
            "called with more than the declared number of inputs (3).");
}

TEST(ArgumentCounts, MessagesOfTheOperationsFollowTheirTable) {
  struct Case {
    const char* op;
    int line, inputs, outputs;
  };
  const Case cases[] = {
      {"run", 25, 2, 0},        {"state_t", 304, 2, 1},   {"param_t", 328, 1, 1},
      {"WriteData", 347, 3, 1}, {"TEMP", 397, 1, 1},      {"LD", 423, 1, 1},
      {"runSolver", 450, 4, 1}, {"bcjac", 521, 2, 2},     {"bc", 530, 2, 1},
      {"ReturnMsg", 536, 1, 0}, {"equations", 543, 2, 1}, {"DoCalculations", 770, 1, 0},
      {"final", 775, 1, 0},
  };
  for (const Case& c : cases) {
    // The message puts "vemtor_06/" in front of the operation, while the lookup below takes the
    // bare name.
    const std::string name = std::string("vemtor_06/") + c.op;
    const std::string head = "Run-time Error: File: " + name + " Line: " + std::to_string(c.line) +
                             " Column: 1 The function \"" + name +
                             "\" was called with more than the declared number of ";
    const vemtor::OperationSignature& s = signatureOf(c.op);
    EXPECT_EQ(vemtor::tooManyInputsMessage(s), head + "inputs (" + std::to_string(c.inputs) + ").");
    EXPECT_EQ(vemtor::tooManyOutputsMessage(s),
              head + "outputs (" + std::to_string(c.outputs) + ").");
  }
  // Spelled out once in full, so that a mistake in how the loop builds `head` cannot hide.
  EXPECT_EQ(vemtor::tooManyInputsMessage(signatureOf("run")),
            "Run-time Error: File: vemtor_06/run Line: 25 Column: 1 The function "
            "\"vemtor_06/run\" was called with more than the declared number of inputs (2).");
}

TEST(ArgumentCounts, OutputsAreCheckedBeforeInputs) {
  const vemtor::OperationSignature& main = signatureOf("vemtor_06");
  // Exactly the declared counts, 3 inputs and 0 outputs, must pass.
  EXPECT_NO_THROW(vemtor::checkArgumentCounts(main, 3, 0));
  try {
    // 5 inputs and 1 output break both limits, so the message tells which check comes first.
    vemtor::checkArgumentCounts(main, 5, 1);
    FAIL();
  } catch (const vemtor::ArgumentCountError& e) {
    EXPECT_EQ(e.what(), vemtor::tooManyOutputsMessage(main));
  }
  EXPECT_THROW(vemtor::checkArgumentCounts(main, 4, 0), vemtor::ArgumentCountError);
  EXPECT_THROW(signatureOf("nothing"), std::out_of_range);
}

}  // namespace
