#pragma once
// Jacobian of the right-hand side by forward differences, column by column.
#include "runtime/linalg/dense_matrix.h"
#include "runtime/numeric/problem.h"

namespace rt {

// J(i, j) ~ d f_i / d y_j at (t, y), with fy = f(t, y) already known. The increment of state j
// is sqrt(eps) * max(|y_j|, typical_j), signed like y_j, and re-derived from the perturbed value
// so that rounding cannot lose it; `typical` (size n, positive) is the magnitude below which a
// state counts as small, e.g. AbsTol / RelTol. The column of a state below its typical size
// whose difference is mostly rounding is differenced once more with the increment typical_j
// and taken from there where the two agree. A column whose perturbed derivative is not finite
// is differenced from the other side. Costs n evaluations (one more for each such column),
// counted as Jacobian work.
void fdJacobian(Problem& problem, double t, const Vec& y, const Vec& fy, const Vec& typical,
                DenseMatrix& J);

// d f / d t at (t, y) by a forward difference, for the Rosenbrock methods. One evaluation.
void fdTimeDerivative(Problem& problem, double t, const Vec& y, const Vec& fy, double direction,
                      Vec& dfdt);

}  // namespace rt
