#pragma once
// The process-wide record of the latest warning raised by the numerical runtime: its message and
// an identifier. A caller empties it before a solve and tests the identifier afterwards; an
// empty identifier means no warning that the caller has to act on.
#include <string>

namespace rt {

struct Warning {
  std::string message;
  std::string identifier;
};

// Replaces the record; setLastWarning("", "") empties it.
void setLastWarning(std::string message, std::string identifier);
Warning lastWarning();

}  // namespace rt
