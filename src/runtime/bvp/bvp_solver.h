#pragma once
// Two-point boundary-value problems y' = f(x, y), bc(y(a), y(b)) = 0, solved by collocation with
// the three-stage Lobatto IIIa formula: the solution is a C1 piecewise cubic, fourth-order
// accurate at the mesh points. The residual r(x) = S'(x) - f(x, S(x)) of the continuous solution
// S is controlled on every mesh interval; the mesh is refined where the residual is large and
// coarsened where it is small, never beyond Options::NMax points. Where the guess already
// satisfies the equations far better than the tolerance (an accurate integration's steps), it
// is merged onto a coarser mesh before the first solve, no further than its own largest
// interval residual (or half the tolerance, if that is smaller) allows.
//
// Outcomes:
//  - success: the refined mesh, the last warning untouched;
//  - tolerance not met within NMax points, or Newton not converging: the best solution found is
//    returned and the last warning is set with an identifier (see kWarning* below);
//  - a singular Jacobian, a mesh that is not strictly increasing, a guess whose width does not
//    match the problem, or a derivative that is not finite: std::runtime_error.
#include <cstddef>
#include <functional>
#include <vector>

#include "runtime/linalg/dense_matrix.h"
#include "runtime/numeric/problem.h"

namespace rt::bvp {

using Vec = std::vector<double>;
// dydx = f(x, y); dydx arrives sized to the system and must keep that size.
using Rhs = std::function<void(double x, const Vec& y, Vec& dydx)>;
// res = bc(ya, yb); res arrives sized to the system and must keep that size.
using BoundaryConditions = std::function<void(const Vec& ya, const Vec& yb, Vec& res)>;
// dya = d bc / d ya, dyb = d bc / d yb; both arrive sized n x n (zeros).
using BoundaryJacobian =
    std::function<void(const Vec& ya, const Vec& yb, rt::DenseMatrix& dya, rt::DenseMatrix& dyb)>;

// A mesh with the state at every point: y[i] is the state at x[i].
struct Mesh {
  Vec x;
  std::vector<Vec> y;
};

struct Options {
  double RelTol = 1e-3;
  double AbsTol = 1e-6;
  // Largest number of mesh points; 0 chooses 10000 / (number of states), at least 100.
  std::size_t NMax = 0;
  // Empty: the boundary-condition Jacobian is formed by finite differences.
  BoundaryJacobian BCJacobian;
  // df/dy at (x, y); empty: formed by finite differences.
  rt::JacobianFunction Jacobian;
  // Times where f may jump in x (a switched forcing), ascending. The mesh keeps those of them
  // that are mesh points, and refines an interval across or beside one towards it.
  std::vector<double> Breakpoints;
};

struct Stats {
  std::size_t meshPoints = 0;  // of the returned mesh
  int newtonIterations = 0;    // over all meshes
  long rhsEvals = 0;           // every evaluation of f, those for Jacobians included
  long jacobianEvals = 0;      // Jacobians of f formed (one per point)
  int jacobianUpdates = 0;     // Newton matrices formed and factored
  double maxResidual = 0;      // largest interval residual of the returned solution, scaled
                               // so that the tolerance is met when it is <= RelTol; NaN when
                               // the guess is returned unsolved
};

// Identifiers of the warnings the solver sets.
inline constexpr const char* kWarningTooManyPoints = "rt:bvp:maxMeshPoints";
inline constexpr const char* kWarningNewton = "rt:bvp:newtonNotConverged";

Mesh solve(const Rhs& f, const BoundaryConditions& bc, const Mesh& guess, const Options& options,
           Stats* stats = nullptr);

}  // namespace rt::bvp
