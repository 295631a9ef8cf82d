/*
 * Trims white space at both ends, then converts what remains only if all of it is one decimal
 * number.
 */
#include "runtime/text/str2double.h"

#include <cmath>

#include "runtime/text/number_scan.h"

namespace rt {

double str2double(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isScanSpace(text[begin])) ++begin;
  while (end > begin && isScanSpace(text[end - 1])) --end;
  const std::string_view body = text.substr(begin, end - begin);
  // "1 2" scans to length 1 of 3, giving NaN.
  if (body.empty() || decimalNumberLength(body) != body.size()) return std::nan("");
  return decimalValue(body);
}

}  // namespace rt
