#include "runtime/numeric/finite.h"

#include <type_traits>

#include "runtime/linalg/lanes.h"
#include "runtime/linalg/vector_clones.h"

namespace rt {

// kLanes values at a time: x - x is 0 for a finite x and NaN for an infinite or a NaN one, so a
// sum of the differences, which are never infinite, is 0 exactly when every value is finite.
RT_VECTOR_CLONES bool allFinite(const double* v, std::size_t n) {
  lanes::Lanes sum{};
  double single = 0.0;
  lanes::forLanes(n, [&]<class V>(std::size_t i) {
    const V x = lanes::load<V>(v + i);
    if constexpr (std::is_same_v<V, double>) single += x - x;
    else sum += x - x;
  });
  return single == 0.0 && !lanes::any(lanes::isNaN(sum));
}

}  // namespace rt
