/*
 * Holds one process-wide warning in a function-local static, built on first use; setting
 * overwrites it, reading copies it.
 */
#include "runtime/bvp/last_warning.h"

#include <utility>

namespace rt {

namespace {
Warning& record() {
  static Warning w;
  return w;
}
}  // namespace

void setLastWarning(std::string message, std::string identifier) {
  record() = Warning{std::move(message), std::move(identifier)};
}

Warning lastWarning() { return record(); }

}  // namespace rt
