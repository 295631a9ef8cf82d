/*
 * Solves a boundary-value problem by repeated passes of solving, measuring and remeshing. The
 * input is checked first; each pass then runs Newton on the current mesh, derives one residual per
 * interval, and either returns or builds a new mesh carrying the interpolated solution as the next
 * starting point. The values in `v` link these steps: the residuals and the remeshing read
 * derivatives from it, so it must belong to the same `current`. Missing the tolerance sets the
 * last warning and returns a mesh, while bad input and non-finite derivatives throw.
 */
#include "runtime/bvp/bvp_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "runtime/bvp/collocation.h"
#include "runtime/bvp/last_warning.h"
#include "runtime/bvp/mesh_control.h"
#include "runtime/bvp/newton.h"
#include "runtime/numeric/error_norm.h"
#include "runtime/numeric/problem.h"
#include "runtime/text/number_text.h"

namespace rt::bvp {

namespace {

std::string num(double v) { return rt::numberText(v, 6); }

// Mesh passes before giving up; each pass that does not meet the tolerance splits at least one
// interval, so NMax normally ends the refinement long before.
constexpr int kMaxPasses = 60;

// Returns the state width n. The order of the checks matters: y[0] is read only once there are at
// least two points and one state for each. Messages count points from 1.
std::size_t checkGuess(const Mesh& guess) {
  const std::size_t m = guess.x.size();
  if (m < 2)
    throw std::runtime_error("The initial mesh has " + std::to_string(m) +
                             " points; at least 2 are needed.");
  if (guess.y.size() != m)
    throw std::runtime_error("The initial guess has " + std::to_string(guess.y.size()) +
                             " states for " + std::to_string(m) + " mesh points.");
  const std::size_t n = guess.y[0].size();
  if (n == 0) throw std::runtime_error("The initial guess has no state components.");
  for (std::size_t i = 0; i < m; ++i) {
    if (guess.y[i].size() != n)
      throw std::runtime_error("The initial guess at mesh point " + std::to_string(i + 1) +
                               " has " + std::to_string(guess.y[i].size()) +
                               " components; the first point has " + std::to_string(n) + ".");
    for (double e : guess.y[i])
      if (!std::isfinite(e))
        throw std::runtime_error("The initial guess at mesh point " + std::to_string(i + 1) +
                                 " is not finite.");
    if (!std::isfinite(guess.x[i]))
      throw std::runtime_error("Mesh point " + std::to_string(i + 1) + " is not finite.");
    // Written as a negated `>` so that equal neighbours are rejected too; a zero width would later
    // be a divisor in hermite.
    if (i > 0 && !(guess.x[i] > guess.x[i - 1]))
      throw std::runtime_error("The mesh does not increase strictly: point " +
                               std::to_string(i + 1) + " (" + num(guess.x[i]) + ") follows " +
                               num(guess.x[i - 1]) + ".");
  }
  return n;
}

}  // namespace

Mesh solve(const Rhs& f, const BoundaryConditions& bc, const Mesh& guess, const Options& options,
           Stats* stats) {
  // The negated comparisons also catch NaN, which fails every ordered comparison. AbsTol may be 0,
  // but RelTol may not, since the remeshing divides by it.
  if (!(options.RelTol > 0) || !std::isfinite(options.RelTol) || !(options.AbsTol >= 0) ||
      !std::isfinite(options.AbsTol))
    throw std::runtime_error(
        "The tolerances must be finite, RelTol positive and AbsTol not "
        "negative (RelTol " +
        num(options.RelTol) + ", AbsTol " + num(options.AbsTol) + ").");
  const std::size_t n = checkGuess(guess);
  // The automatic limit shrinks with the width: 3 states allow 3333 points, while 200 states would
  // give 50 and are raised to 100. checkGuess has already ruled out n = 0.
  const std::size_t nmax = options.NMax > 0 ? options.NMax : std::max<std::size_t>(100, 10000 / n);

  Stats local;
  Stats& st = stats ? *stats : local;
  // Clears whatever an earlier solve left in the caller's object, since the iteration counts below
  // are accumulated with +=.
  st = Stats{};
  st.meshPoints = guess.x.size();
  st.maxResidual = std::numeric_limits<double>::quiet_NaN();

  // A guess of exactly nmax points is still solved. A larger one comes back unchanged, with
  // maxResidual left at NaN to show that no residual was measured.
  if (guess.x.size() > nmax) {
    setLastWarning("The initial mesh of " + std::to_string(guess.x.size()) +
                       " points exceeds the limit of " + std::to_string(nmax) + " mesh points.",
                   kWarningTooManyPoints);
    return guess;
  }

  rt::Problem rhs(
      [&f, n](double x, const Vec& y, Vec& dydx) {
        f(x, y, dydx);
        // f receives a resizable vector, so its width is checked after each call, before the
        // collocation code indexes it by n.
        if (dydx.size() != n)
          throw std::runtime_error("The derivative function returns " +
                                   std::to_string(dydx.size()) + " values for a state of " +
                                   std::to_string(n) + " components (at x = " + num(x) + ").");
      },
      n, options.Jacobian);
  const double typical = typicalMagnitude(options.RelTol, options.AbsTol);
  Collocation col(rhs, bc, options.BCJacobian, n, typical);
  NewtonSettings ns;
  ns.relTol = options.RelTol;
  ns.absTol = options.AbsTol;

  Mesh current = guess;
  Mesh best;
  bool haveBest = false;
  CollocationValues v;
  BorderedAbd sys;
  std::vector<double> rho;
  // The evaluation counts live in rhs and col until this copies them into the statistics, so each
  // return from the loop onwards goes through it.
  auto finish = [&](const Mesh& m) {
    st.rhsEvals = rhs.stats.rhsEvals;
    st.jacobianEvals = col.jacobianEvals();
    st.meshPoints = m.x.size();
    return m;
  };

  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const NewtonReport rep = newtonSolve(col, current.x, current.y, v, ns, sys);
    st.newtonIterations += rep.iterations;
    st.jacobianUpdates += rep.jacobianUpdates;
    if (!rep.converged) {
      setLastWarning("Newton's method does not converge on the mesh of " +
                         std::to_string(current.x.size()) + " points.",
                     kWarningNewton);
      // A failure on a refined mesh falls back to the last mesh solved, which st.maxResidual still
      // describes. On the first pass there is none, so the guess is returned and maxResidual stays
      // NaN.
      return finish(haveBest ? best : guess);
    }
    if (!col.intervalResiduals(current.x, current.y, v, options.RelTol, options.AbsTol, rho))
      throw std::runtime_error(
          "The derivative is not finite between the mesh points of the "
          "solution.");
    // checkGuess guarantees at least one interval, so rho is not empty.
    const double worst = *std::max_element(rho.begin(), rho.end());
    best = current;
    haveBest = true;
    st.maxResidual = worst;
    if (worst <= options.RelTol) return finish(best);
    Mesh next = nextMesh(current, v.f, rho, options.RelTol, options.Breakpoints);
    // `next` holds only interpolated states that have not been solved for, so the mesh just solved
    // is returned instead.
    if (next.x.size() > nmax) {
      setLastWarning("Unable to meet the tolerance within " + std::to_string(nmax) +
                         " mesh points: the largest residual is " + num(worst) +
                         ", the tolerance " + num(options.RelTol) + ".",
                     kWarningTooManyPoints);
      return finish(best);
    }
    current = std::move(next);
  }
  setLastWarning("Unable to meet the tolerance after " + std::to_string(kMaxPasses) +
                     " mesh refinements: the largest residual is " + num(st.maxResidual) + ".",
                 kWarningTooManyPoints);
  return finish(best);
}

}  // namespace rt::bvp
