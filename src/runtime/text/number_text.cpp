/*
 * Formats doubles as message text through fixed buffers on the stack.
 */
#include "runtime/text/number_text.h"

#include <charconv>
#include <cstdio>

namespace rt {

std::string numberText(double v) {
  // Shortest forms need at most 24 characters, as -2.2250738585072014e-308 does.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string numberText(double v, int significant) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", significant, v);
  return buf;
}

}  // namespace rt
