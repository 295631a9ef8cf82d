#pragma once
// Names of the output codes of the ".ops" file: the state or the rate term each one records.
// The one table of these names; --codes, the README and the plotting tool take them from here.
#include <array>
#include <span>

namespace vemtor {

struct OutputCodeName {
  int code;
  const char* quantity;
};

// Codes 1 to 75, ascending.
std::span<const OutputCodeName> outputCodeNames();

// The codes of the states y(1) to y(21), in state order.
inline constexpr std::array<int, 21> kStateCodes = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                    12, 13, 14, 15, 16, 55, 59, 63, 67, 72};

}  // namespace vemtor
