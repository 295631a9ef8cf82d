#pragma once
// Boundary-value problems with known solutions, shared by the solver tests.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/bvp/bvp_solver.h"

namespace rt::bvp::testing {

struct KnownProblem {
  std::string name;
  std::size_t n;
  double a, b;
  Rhs f;
  BoundaryConditions bc;
  std::function<Vec(double)> exact;
  std::function<Vec(double)> guess;
};

// y'' = 3/2 y^2, y(0) = 4, y(1) = 1: y = 4 / (1 + x)^2.
inline KnownProblem quadraticDecay() {
  return {"quadratic decay",
          2,
          0.0,
          1.0,
          [](double, const Vec& y, Vec& d) {
            d[0] = y[1];
            d[1] = 1.5 * y[0] * y[0];
          },
          [](const Vec& ya, const Vec& yb, Vec& r) {
            r[0] = ya[0] - 4.0;
            r[1] = yb[0] - 1.0;
          },
          [](double x) {
            return Vec{4.0 / ((1 + x) * (1 + x)), -8.0 / ((1 + x) * (1 + x) * (1 + x))};
          },
          [](double x) {
            return Vec{4.0 - 3.0 * x, -3.0};
          }};
}

// A damped nonlinear system forced with period 2 pi whose periodic solution is
// p(t) = (2 + sin t, cos t): y' = -y^3 - y + p' + p^3 + p, with y(0) = y(2 pi).
inline KnownProblem forcedPeriodic() {
  auto p = [](double t) { return Vec{2.0 + std::sin(t), std::cos(t)}; };
  return {"forced periodic",
          2,
          0.0,
          2.0 * M_PI,
          [p](double t, const Vec& y, Vec& d) {
            const Vec q = p(t);
            const double dq[2] = {std::cos(t), -std::sin(t)};
            for (int j = 0; j < 2; ++j)
              d[j] = -y[j] * y[j] * y[j] - y[j] + dq[j] + q[j] * q[j] * q[j] + q[j];
          },
          [](const Vec& ya, const Vec& yb, Vec& r) {
            r[0] = ya[0] - yb[0];
            r[1] = ya[1] - yb[1];
          },
          p,
          [](double t) {
            return Vec{2.0 + 0.5 * std::sin(t + 0.3), 0.8 * std::cos(t)};
          }};
}

// y'' = k^2 y on [0, L], y(0) = y(L) = 1, with k L = 60: modes growing and decaying like e^60.
inline KnownProblem longDichotomy() {
  const double k = 3.0, L = 20.0;
  return {"long dichotomy",
          2,
          0.0,
          L,
          [k](double, const Vec& y, Vec& d) {
            d[0] = y[1];
            d[1] = k * k * y[0];
          },
          [](const Vec& ya, const Vec& yb, Vec& r) {
            r[0] = ya[0] - 1.0;
            r[1] = yb[0] - 1.0;
          },
          [k, L](double x) {
            const double c = std::cosh(k * L / 2);
            return Vec{std::cosh(k * (x - L / 2)) / c, k * std::sinh(k * (x - L / 2)) / c};
          },
          [](double) {
            return Vec{1.0, 0.0};
          }};
}

inline Mesh uniformGuess(const KnownProblem& p, std::size_t points) {
  Mesh m;
  for (std::size_t i = 0; i < points; ++i) {
    const double x = p.a + (p.b - p.a) * double(i) / double(points - 1);
    m.x.push_back(x);
    m.y.push_back(p.guess(x));
  }
  return m;
}

// Largest error of a mesh solution at its points, relative to max(1, |exact|).
inline double maxRelativeError(const KnownProblem& p, const Mesh& m) {
  double err = 0;
  for (std::size_t i = 0; i < m.x.size(); ++i) {
    const Vec e = p.exact(m.x[i]);
    for (std::size_t j = 0; j < p.n; ++j)
      err = std::max(err, std::abs(m.y[i][j] - e[j]) / std::max(1.0, std::abs(e[j])));
  }
  return err;
}

}  // namespace rt::bvp::testing
