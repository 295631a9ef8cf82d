#pragma once
// The exact Jacobian of the model's right-hand side, from the equations themselves
// (model/derivatives.h) evaluated on dual numbers.
#include <vector>

#include "job/run_context.h"
#include "runtime/linalg/dense_matrix.h"

namespace vemtor {

// J(i, j) = d dydt(i + 1) / d y(j + 1) at time t and state y, 21 x 21, exact up to rounding.
// Looks up the light and temperature at t as an evaluation at t does (the cursors move the
// same way) and fails on the same inputs with the same messages. Writes only the entries that
// the equations can make nonzero: a J of another size is resized to zeros first, and a J of
// this size must hold zeros elsewhere, as one that held a Jacobian of the model (or of its
// finite differences) does. Fits a Jacobian callback
// void(double t, const Vec& y, rt::DenseMatrix& J) through a lambda that holds the context.
void modelJacobian(RunContext& ctx, double t, const std::vector<double>& y, rt::DenseMatrix& J);

}  // namespace vemtor
