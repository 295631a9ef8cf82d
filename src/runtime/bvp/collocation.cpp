/*
 * Turns the differential equation into algebraic equations on a mesh, supplies their factored
 * Newton matrix, and measures how well the resulting cubic satisfies the equation between mesh
 * points. evaluate fills a CollocationValues that both factorJacobian and intervalResiduals read,
 * so it must have been computed at the same x and y they are given. Derivatives go through the
 * shared Problem, which keeps the evaluation count. A non-finite derivative value is reported by
 * returning false, whereas a non-finite Jacobian, a singular matrix or a wrong size throws.
 */
#include "runtime/bvp/collocation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "runtime/linalg/vector_clones.h"
#include "runtime/numeric/error_norm.h"
#include "runtime/numeric/fd_jacobian.h"
#include "runtime/numeric/finite.h"
#include "runtime/text/number_text.h"

namespace rt::bvp {

namespace {

std::string at(double x) { return rt::numberText(x, 9); }

// The interior nodes of five-point Lobatto quadrature on [0, 1] and their weight; the end nodes
// carry no residual (S' = f there by construction), the midpoint has weight 16/45.
constexpr double kLobattoOffset = 0.32732683535398857;  // sqrt(21) / 14
// The three weights used add up to 2 * 49/180 + 16/45 = 0.9; the remaining 0.1 belongs to the end
// nodes, where the residual is zero.
constexpr double kInteriorWeight = 49.0 / 180.0;
constexpr double kMidWeight = 16.0 / 45.0;

}  // namespace

// The problem, the boundary function and its Jacobian are held by reference and must outlive this
// object.
Collocation::Collocation(rt::Problem& rhs, const BoundaryConditions& bc,
                         const BoundaryJacobian& bcjac, std::size_t n, double typical)
    : rhs_(rhs), bc_(bc), bcjac_(bcjac), n_(n), typical_(n, typical) {}

// Costs 2N + 1 evaluations of f when all succeed. It stops at the first non-finite one, leaving
// later entries of v stale or unset.
bool Collocation::evaluate(const Vec& x, const std::vector<Vec>& y, CollocationValues& v) {
  const std::size_t N = x.size() - 1;
  const std::size_t n = n_;
  v.f.resize(N + 1);
  v.ymid.resize(N);
  v.fmid.resize(N);
  v.phi.resize(N);
  for (std::size_t i = 0; i <= N; ++i) {
    rhs_.eval(x[i], y[i], v.f[i]);
    if (!allFinite(v.f[i])) return false;
  }
  for (std::size_t i = 0; i < N; ++i) {
    const double h = x[i + 1] - x[i];
    const Vec& yl = y[i];
    const Vec& yr = y[i + 1];
    const Vec& fl = v.f[i];
    const Vec& fr = v.f[i + 1];
    Vec& ym = v.ymid[i];
    ym.resize(n);
    // This is the Hermite cubic at the middle of the interval. For y = x^2 on [0, 1], with end
    // slopes 0 and 2, it gives 0.5 - 2/8 = 0.25, which is exact, and phi below becomes 1 - (0 + 4
    // * 1 + 2)/6 = 0.
    for (std::size_t j = 0; j < n; ++j) ym[j] = 0.5 * (yl[j] + yr[j]) - h / 8.0 * (fr[j] - fl[j]);
    rhs_.eval(x[i] + 0.5 * h, ym, v.fmid[i]);
    const Vec& fm = v.fmid[i];
    if (!allFinite(fm)) return false;
    Vec& p = v.phi[i];
    p.resize(n);
    for (std::size_t j = 0; j < n; ++j)
      p[j] = yr[j] - yl[j] - h / 6.0 * (fl[j] + 4.0 * fm[j] + fr[j]);
  }
  v.g.assign(n, 0.0);
  bc_(y[0], y[N], v.g);
  if (v.g.size() != n)
    throw std::runtime_error("The boundary conditions return " + std::to_string(v.g.size()) +
                             " values for a system of " + std::to_string(n) + " states.");
  return allFinite(v.g);
}

// fy must be f at this same (x, y); factorJacobian passes the value evaluate stored.
void Collocation::pointJacobian(double x, const Vec& y, const Vec& fy, DenseMatrix& J) {
  rhs_.formJacobian(x, y, fy, typical_, J);
  ++jacobianEvals_;
  if (!allFinite(J))
    throw std::runtime_error("The derivative is not finite near x = " + at(x) +
                             " (while forming its Jacobian).");
}

void Collocation::boundaryJacobian(const Vec& ya, const Vec& yb, DenseMatrix& dya,
                                   DenseMatrix& dyb) {
  const std::size_t n = n_;
  if (bcjac_) {
    dya.resize(n, n);
    dyb.resize(n, n);
    bcjac_(ya, yb, dya, dyb);
    // The callback may resize its outputs, so both the stated dimensions and the storage length
    // are checked before anything indexes them.
    if (dya.rows != n || dya.cols != n || dyb.rows != n || dyb.cols != n || dya.a.size() != n * n ||
        dyb.a.size() != n * n)
      throw std::runtime_error("The boundary-condition Jacobian does not have " +
                               std::to_string(n) + " rows and columns.");
  } else {
    Vec g(n);
    bc_(ya, yb, g);
    auto sized = [n](Vec& r) {
      if (r.size() != n)
        throw std::runtime_error("The boundary conditions return " + std::to_string(r.size()) +
                                 " values for a system of " + std::to_string(n) + " states.");
    };
    // Each wrapper freezes one end state and presents bc as a function of the other, so the
    // routine for df/dy can difference it; the x argument is a dummy. These calls are counted in
    // the temporary problems, not in the statistics of rhs_.
    rt::Problem byA(
        [&](double, const Vec& a, Vec& r) {
          bc_(a, yb, r);
          sized(r);
        },
        n);
    rt::Problem byB(
        [&](double, const Vec& b, Vec& r) {
          bc_(ya, b, r);
          sized(r);
        },
        n);
    rt::fdJacobian(byA, 0.0, ya, g, typical_, dya);
    rt::fdJacobian(byB, 0.0, yb, g, typical_, dyb);
  }
  if (!allFinite(dya) || !allFinite(dyb))
    throw std::runtime_error("The boundary-condition Jacobian is not finite.");
}

// BorderedAbd requires this sequence: reset, the intervals from left to right, then the boundary
// rows. Only N + 1 Jacobians of f are formed, one per mesh point.
RT_VECTOR_CLONES void Collocation::factorJacobian(const Vec& x, const std::vector<Vec>& y,
                                                  const CollocationValues& v, BorderedAbd& sys) {
  const std::size_t N = x.size() - 1;
  const std::size_t n = n_;
  sys.reset(n, N);
  DenseMatrix Jl, Jr, Jm(n, n), A(n, n), B(n, n);
  pointJacobian(x[0], y[0], v.f[0], Jl);
  for (std::size_t i = 0; i < N; ++i) {
    const double h = x[i + 1] - x[i];
    pointJacobian(x[i + 1], y[i + 1], v.f[i + 1], Jr);
    // The midpoint Jacobian enters the blocks multiplied by h / 3 and h^2 / 12, so the mean of
    // the end points' Jacobians, which differs from it by O(h^2), leaves the Newton matrix exact
    // to O(h^3) and saves a Jacobian per interval; the equations themselves are unchanged.
    for (std::size_t q = 0; q < n * n; ++q) Jm.a[q] = 0.5 * (Jl.a[q] + Jr.a[q]);
    // d phi / d y_i     = -I - h/6 Jl - h/3 Jm - h^2/12 Jm Jl
    // d phi / d y_{i+1} =  I - h/6 Jr - h/3 Jm + h^2/12 Jm Jr
    const double c1 = h / 6.0, c2 = h / 3.0, c3 = h * h / 12.0;
    // For y' = ky with hk = -1 the blocks come out as a = -(1 - 1/2 + 1/12) = -0.5833 and b = 1 +
    // 1/2 + 1/12 = 1.5833. The step ratio -a/b is 0.3684, close to exp(-1) = 0.3679.
    for (std::size_t r = 0; r < n; ++r) {
      double* a = A.row(r);
      double* b = B.row(r);
      const double* jm = Jm.row(r);
      const double* jl = Jl.row(r);
      const double* jr = Jr.row(r);
      for (std::size_t c = 0; c < n; ++c) {
        a[c] = -c1 * jl[c] - c2 * jm[c];
        b[c] = -c1 * jr[c] - c2 * jm[c];
      }
      // The identity parts have to follow the loop above, which assigns the rows and so discards
      // the previous interval's contents.
      a[r] -= 1.0;
      b[r] += 1.0;
      for (std::size_t k = 0; k < n; ++k) {
        const double m = jm[k];
        // A zero entry contributes nothing, because pointJacobian has rejected non-finite factors;
        // skipping it saves a pass over the columns when the Jacobian is sparse.
        if (m == 0.0) continue;
        const double* lk = Jl.row(k);
        const double* rk = Jr.row(k);
        for (std::size_t c = 0; c < n; ++c) {
          a[c] -= c3 * m * lk[c];
          b[c] += c3 * m * rk[c];
        }
      }
    }
    if (!sys.addInterval(A, B))
      throw std::runtime_error("The collocation Jacobian is singular (interval " +
                               std::to_string(i + 1) + " of " + std::to_string(N) + ").");
    // The right end of this interval is the left end of the next, so its Jacobian is carried over
    // and Jr becomes scratch storage.
    std::swap(Jl, Jr);
  }
  DenseMatrix Ca, Cb;
  boundaryJacobian(y[0], y[N], Ca, Cb);
  if (!sys.finish(Ca, Cb))
    throw std::runtime_error("The collocation Jacobian is singular (boundary conditions).");
}

// Adds two evaluations of f per interval, at the interior quadrature nodes; the midpoint reuses
// ymid and fmid from v.
bool Collocation::intervalResiduals(const Vec& x, const std::vector<Vec>& y,
                                    const CollocationValues& v, double relTol, double absTol,
                                    std::vector<double>& rho) {
  const std::size_t N = x.size() - 1;
  const std::size_t n = n_;
  const double floor = typicalMagnitude(relTol, absTol);
  rho.assign(N, 0.0);
  Vec S[2], dS(n), fs[2], r[2];
  Vec dmid(n), w(n);
  for (std::size_t i = 0; i < N; ++i) {
    const double h = x[i + 1] - x[i];
    const Vec& fl = v.f[i];
    const Vec& fr = v.f[i + 1];
    for (int q = 0; q < 2; ++q) {
      // The nodes lie at about 0.173 and 0.827 of the interval, symmetric about its middle.
      const double xq = x[i] + h * (0.5 + (q == 0 ? -kLobattoOffset : kLobattoOffset));
      hermite(x[i], x[i + 1], y[i], fl, y[i + 1], fr, xq, S[q], &dS);
      rhs_.eval(xq, S[q], fs[q]);
      if (!allFinite(fs[q])) return false;
      r[q].resize(n);
      for (std::size_t j = 0; j < n; ++j) r[q][j] = dS[j] - fs[q][j];
    }
    const Vec& fm = v.fmid[i];
    const Vec& ym = v.ymid[i];
    for (std::size_t j = 0; j < n; ++j) {
      // The cubic's midpoint slope minus fmid, which equals 1.5 / h times phi. It vanishes when
      // the collocation equations hold exactly, so it brings the error Newton left behind into the
      // residual.
      dmid[j] = 1.5 / h * (y[i + 1][j] - y[i][j]) - 0.25 * (fl[j] + fr[j]) - fm[j];
      // Each component is scaled by its own largest size on this interval; the floor keeps a
      // component passing near zero from inflating the relative residual.
      w[j] = std::max({std::abs(y[i][j]), std::abs(y[i + 1][j]), std::abs(ym[j]), std::abs(S[0][j]),
                       std::abs(S[1][j]), floor});
    }
    double e0 = 0, e1 = 0, em = 0;
    for (std::size_t j = 0; j < n; ++j) {
      e0 = std::max(e0, std::abs(r[0][j]) / w[j]);
      e1 = std::max(e1, std::abs(r[1][j]) / w[j]);
      em = std::max(em, std::abs(dmid[j]) / w[j]);
    }
    // With h = 0.1, e0 = e1 = 0.02 and em = 0 this gives 0.1 * sqrt(49/180 * 0.0008) = 0.00148,
    // which misses a RelTol of 1e-3.
    rho[i] = h * std::sqrt(kInteriorWeight * (e0 * e0 + e1 * e1) + kMidWeight * em * em);
  }
  return true;
}

// Requires x0 != x1. S must not be the same vector as y0, y1, f0 or f1 when the slope is wanted,
// because they are read again after S is written.
void hermite(double x0, double x1, const Vec& y0, const Vec& f0, const Vec& y1, const Vec& f1,
             double xq, Vec& S, Vec* dS) {
  const std::size_t n = y0.size();
  const double h = x1 - x0;
  const double s = (xq - x0) / h;
  const double s2 = s * s, u = 1.0 - s;
  // At s = 0.5 the value weights are both 0.5 and the slope weights 1/8 and -1/8, which reproduces
  // the midpoint formula in evaluate.
  const double h00 = (1.0 + 2.0 * s) * u * u, h10 = s * u * u;
  const double h01 = s2 * (3.0 - 2.0 * s), h11 = s2 * (s - 1.0);
  S.resize(n);
  for (std::size_t j = 0; j < n; ++j)
    S[j] = h00 * y0[j] + h01 * y1[j] + h * (h10 * f0[j] + h11 * f1[j]);
  if (dS) {
    // The slope weight of y1 is the negative of that of y0, so one factor d00 on their difference
    // serves both.
    const double d00 = 6.0 * s2 - 6.0 * s, d10 = 3.0 * s2 - 4.0 * s + 1.0;
    const double d11 = 3.0 * s2 - 2.0 * s;
    dS->resize(n);
    for (std::size_t j = 0; j < n; ++j)
      (*dS)[j] = d00 * (y0[j] - y1[j]) / h + d10 * f0[j] + d11 * f1[j];
  }
}

}  // namespace rt::bvp
