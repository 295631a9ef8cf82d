#include "runtime/numeric/finite.h"

#include "runtime/linalg/lanes.h"
#include "runtime/linalg/vector_clones.h"

namespace rt {

// kLanes values at a time.
RT_VECTOR_CLONES bool allFinite(const double* v, std::size_t n) {
  lanes::FiniteCheck finite;
  lanes::forLanes(n, [&]<class V>(std::size_t i) { finite.add(lanes::load<V>(v + i)); });
  return finite.all();
}

}  // namespace rt
