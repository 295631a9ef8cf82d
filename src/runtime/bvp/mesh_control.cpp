#include "runtime/bvp/mesh_control.h"

#include <algorithm>
#include <cmath>

#include "runtime/bvp/collocation.h"

namespace rt::bvp {

Mesh nextMesh(const Mesh& current, const std::vector<Vec>& f, const std::vector<double>& rho,
              double relTol) {
  const Vec& x = current.x;
  const std::size_t N = x.size() - 1;
  const double mergeBelow = relTol / 100.0;
  Mesh out;
  out.x.reserve(x.size());
  out.y.reserve(x.size());
  out.x.push_back(x[0]);
  out.y.push_back(current.y[0]);
  Vec S;
  for (std::size_t i = 0; i < N; ++i) {
    if (i + 1 < N && rho[i] < mergeBelow && rho[i + 1] < mergeBelow) {
      // Drop the point shared by intervals i and i + 1.
      out.x.push_back(x[i + 2]);
      out.y.push_back(current.y[i + 2]);
      ++i;
      continue;
    }
    if (rho[i] > relTol) {
      const double k = std::ceil(std::sqrt(std::sqrt(rho[i] / (0.5 * relTol))));
      const int parts = static_cast<int>(std::clamp(k, 2.0, 5.0));
      const double h = (x[i + 1] - x[i]) / parts;
      for (int p = 1; p < parts; ++p) {
        const double xq = x[i] + p * h;
        if (!(xq > out.x.back() && xq < x[i + 1])) continue;  // no room left in the doubles
        hermite(x[i], x[i + 1], current.y[i], f[i], current.y[i + 1], f[i + 1], xq, S);
        out.x.push_back(xq);
        out.y.push_back(S);
      }
    }
    out.x.push_back(x[i + 1]);
    out.y.push_back(current.y[i + 1]);
  }
  return out;
}

}  // namespace rt::bvp
