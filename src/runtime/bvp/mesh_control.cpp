#include "runtime/bvp/mesh_control.h"

#include <algorithm>
#include <cmath>

#include "runtime/bvp/collocation.h"

namespace rt::bvp {

namespace {

bool isBreakpoint(const std::vector<double>& breakpoints, double x) {
  return std::binary_search(breakpoints.begin(), breakpoints.end(), x);
}

// Points inside (a, c) that refine it towards the breakpoints b in [a, c]: b itself when inside,
// and b -+ w, 2w, 4w, ... while inside.
Vec pointsTowards(const std::vector<double>& breakpoints, double a, double c, double w) {
  Vec points;
  for (auto it = std::lower_bound(breakpoints.begin(), breakpoints.end(), a);
       it != breakpoints.end() && *it <= c; ++it) {
    const double b = *it;
    if (b > a && b < c) points.push_back(b);
    for (double d = w; b - d > a; d *= 2) points.push_back(b - d);
    for (double d = w; b + d < c; d *= 2) points.push_back(b + d);
  }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

}  // namespace

Mesh nextMesh(const Mesh& current, const std::vector<Vec>& f, const std::vector<double>& rho,
              double relTol, const std::vector<double>& breakpoints) {
  const Vec& x = current.x;
  const std::size_t N = x.size() - 1;
  const double mergeBelow = relTol / 100.0;
  Mesh out;
  out.x.reserve(x.size());
  out.y.reserve(x.size());
  out.x.push_back(x[0]);
  out.y.push_back(current.y[0]);
  Vec S;
  auto interpolated = [&](std::size_t i, double xq) {
    if (!(xq > out.x.back() && xq < x[i + 1])) return;  // no room left in the doubles
    hermite(x[i], x[i + 1], current.y[i], f[i], current.y[i + 1], f[i + 1], xq, S);
    out.x.push_back(xq);
    out.y.push_back(S);
  };
  for (std::size_t i = 0; i < N; ++i) {
    if (i + 1 < N && rho[i] < mergeBelow && rho[i + 1] < mergeBelow &&
        !isBreakpoint(breakpoints, x[i + 1])) {
      // Drop the point shared by intervals i and i + 1.
      out.x.push_back(x[i + 2]);
      out.y.push_back(current.y[i + 2]);
      ++i;
      continue;
    }
    if (rho[i] > relTol) {
      const double h = x[i + 1] - x[i];
      // The smallest width, at least 2^-30 of the interval (at most 30 points on each side of a
      // breakpoint, whatever the residual; an infinite one asks for that much).
      const double w = std::max(h * (0.5 * relTol / rho[i]), std::ldexp(h, -30));
      const Vec towards = pointsTowards(breakpoints, x[i], x[i + 1], w);
      if (!towards.empty()) {
        for (double xq : towards) interpolated(i, xq);
      } else {
        const double k = std::ceil(std::sqrt(std::sqrt(rho[i] / (0.5 * relTol))));
        const int parts = static_cast<int>(std::clamp(k, 2.0, 5.0));
        for (int p = 1; p < parts; ++p) interpolated(i, x[i] + p * (h / parts));
      }
    }
    out.x.push_back(x[i + 1]);
    out.y.push_back(current.y[i + 1]);
  }
  return out;
}

}  // namespace rt::bvp
