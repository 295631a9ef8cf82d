// Placeholder until the limit-cycle refinement is written.
#include "integration/limit_cycle.h"

namespace vemtor {
void bcjac(const std::vector<double>&, const std::vector<double>&, rt::DenseMatrix&,
           rt::DenseMatrix&) {}
}  // namespace vemtor
