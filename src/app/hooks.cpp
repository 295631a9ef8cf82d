/*
 * Accepts a model name in two calls and ignores it.
 */
#include "app/hooks.h"

namespace vemtor {

void final(const std::string&) {}

void DoCalculations(const std::string&) {}

}  // namespace vemtor
