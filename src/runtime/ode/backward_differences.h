#pragma once
// Backward differences of a solution on an equally spaced grid, and the polynomial they define.
//
// With nabla^j y_n the j-th backward difference at spacing h, the polynomial through
// y_n, y_{n-1}, ..., y_{n-k} is
//   P(t_n + s h) = y_n + sum_{j=1}^{k} nabla^j y_n * s (s + 1) ... (s + j - 1) / j!.
#include <vector>

#include "runtime/ode/stepper.h"

namespace rt::ode {

// dif[j] holds nabla^j y_n for j = 1..k, k <= 8 (dif[0] is not used). Replaces them by the backward
// differences of the same polynomial at spacing r * h, that is, of its values at
// t_n - l r h, l = 0..k.
void rescaleDifferences(std::vector<Vec>& dif, int k, double r);

// P(t_n + s h) from yn and dif[1..k].
void evalDifferences(const Vec& yn, const std::vector<Vec>& dif, int k, double s, Vec& out);

}  // namespace rt::ode
