/*
 * Both norms take one pass over e through a lanes::MaxRatio and index the other vectors unchecked,
 * so those must be at least as long as e.
 */
#include "runtime/numeric/error_norm.h"

#include "runtime/linalg/vector_clones.h"

namespace rt {

RT_VECTOR_CLONES double weightedMaxNorm(const std::vector<double>& e,
                                        const std::vector<double>& w) {
  lanes::MaxRatio norm;
  for (std::size_t i = 0; i < e.size(); ++i) norm.add(e[i], w[i]);
  return norm.value();
}

RT_VECTOR_CLONES double errorNorm(const std::vector<double>& e, const std::vector<double>& ya,
                                  const std::vector<double>& yb, double relTol, double absTol) {
  lanes::MaxRatio err;
  // With ya = -2, yb = 1, relTol = 1e-3 and absTol = 1e-6 the weight is 2e-3, so an error of 1e-3
  // counts as 0.5.
  for (std::size_t i = 0; i < e.size(); ++i)
    err.add(e[i], errorWeight(std::max(std::abs(ya[i]), std::abs(yb[i])), relTol, absTol));
  return err.value();
}

}  // namespace rt
