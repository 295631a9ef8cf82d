#include "runtime/bvp/bordered_abd.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "runtime/linalg/vector_clones.h"

namespace rt::bvp {

namespace {

// Gives M the shape r x c without clearing it: every entry is written next.
void shape(DenseMatrix& M, std::size_t r, std::size_t c) {
  M.rows = r;
  M.cols = c;
  M.a.resize(r * c);
}

}  // namespace

void BorderedAbd::reset(std::size_t n, std::size_t intervals) {
  n_ = n;
  intervals_ = intervals;
  added_ = 0;
  // The steps of a longer mesh stay allocated for the next one (only the first intervals - 1
  // are used).
  if (intervals > 1 && steps_.size() < intervals - 1) steps_.resize(intervals - 1);
}

RT_VECTOR_CLONES bool BorderedAbd::addInterval(const DenseMatrix& A, const DenseMatrix& B) {
  const std::size_t n = n_;
  if (added_ >= intervals_) throw std::logic_error("BorderedAbd: more block rows than intervals");
  if (added_ == 0) {
    curBorder_ = A;
    curNext_ = B;
    ++added_;
    return true;
  }
  // The two block rows that contain z_k, side by side over the columns (z_k | z_0 | z_{k+1}):
  //   [ curNext_  curBorder_  0 ]
  //   [ A         0           B ]
  // A row's z_0 and z_{k+1} parts stay zero until a row that has them is subtracted from it:
  // each row carries a flag per part, and an elimination step updates only the parts that its
  // pivot row has.
  const std::size_t w = 3 * n;
  DenseMatrix& T = work_;
  shape(T, 2 * n, w);
  hasBorder_.assign(2 * n, 0);
  hasNext_.assign(2 * n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    double* top = T.row(i);
    double* bot = T.row(n + i);
    for (std::size_t j = 0; j < n; ++j) {
      top[j] = curNext_(i, j);
      top[n + j] = curBorder_(i, j);
      top[2 * n + j] = 0.0;
      bot[j] = A(i, j);
      bot[n + j] = 0.0;
      bot[2 * n + j] = B(i, j);
    }
    hasBorder_[i] = 1;
    hasNext_[n + i] = 1;
  }
  Step& s = steps_[added_ - 1];
  s.piv.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    std::size_t p = j;
    double best = std::abs(T(j, j));
    for (std::size_t i = j + 1; i < 2 * n; ++i) {
      const double v = std::abs(T(i, j));
      if (v > best) {
        best = v;
        p = i;
      }
    }
    if (!(best > 0.0) || !std::isfinite(best)) return false;
    s.piv[j] = p;
    // The whole rows change places, the multipliers of earlier columns with them, so that each
    // row of the factors holds all of its own multipliers (the solve applies the interchanges
    // first and then runs along the rows).
    if (p != j) {
      for (std::size_t c = 0; c < w; ++c) std::swap(T(j, c), T(p, c));
      std::swap(hasBorder_[j], hasBorder_[p]);
      std::swap(hasNext_[j], hasNext_[p]);
    }
    const double* pr = T.row(j);
    const double inv = 1.0 / pr[j];
    const bool border = hasBorder_[j], next = hasNext_[j];
    for (std::size_t i = j + 1; i < 2 * n; ++i) {
      double* ri = T.row(i);
      const double m = ri[j] * inv;
      ri[j] = m;
      if (m == 0.0) continue;
      for (std::size_t c = j + 1; c < n; ++c) ri[c] -= m * pr[c];
      if (border) {
        for (std::size_t c = n; c < 2 * n; ++c) ri[c] -= m * pr[c];
        hasBorder_[i] = 1;
      }
      if (next) {
        for (std::size_t c = 2 * n; c < w; ++c) ri[c] -= m * pr[c];
        hasNext_[i] = 1;
      }
    }
  }
  shape(s.lu, 2 * n, n);
  shape(s.border, n, n);
  shape(s.next, n, n);
  for (std::size_t i = 0; i < 2 * n; ++i)
    for (std::size_t j = 0; j < n; ++j) s.lu(i, j) = T(i, j);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      s.border(i, j) = T(i, n + j);
      s.next(i, j) = T(i, 2 * n + j);
      curBorder_(i, j) = T(n + i, n + j);
      curNext_(i, j) = T(n + i, 2 * n + j);
    }
  ++added_;
  return true;
}

bool BorderedAbd::finish(const DenseMatrix& Ca, const DenseMatrix& Cb) {
  const std::size_t n = n_;
  if (added_ != intervals_ || intervals_ == 0)
    throw std::logic_error("BorderedAbd: finish before all block rows were added");
  DenseMatrix F(2 * n, 2 * n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      F(i, j) = curBorder_(i, j);
      F(i, n + j) = curNext_(i, j);
      F(n + i, j) = Ca(i, j);
      F(n + i, n + j) = Cb(i, j);
    }
  return last_.factor(F);
}

RT_VECTOR_CLONES bool BorderedAbd::solve(const std::vector<std::vector<double>>& r,
                                         const std::vector<double>& g,
                                         std::vector<std::vector<double>>& z) const {
  const std::size_t n = n_;
  const std::size_t N = intervals_;
  z.resize(N + 1);
  for (auto& v : z) v.assign(n, 0.0);
  // Forward: the interchanges, then each row subtracts its multipliers times the pivot rows'
  // values in column order (skipping zero values), as the elimination did; the pivot rows of
  // step k stay behind in z[k] until the back substitution.
  std::vector<double> v(2 * n);
  std::vector<double> rho = r[0];
  for (std::size_t k = 1; k < N; ++k) {
    const Step& s = steps_[k - 1];
    for (std::size_t i = 0; i < n; ++i) {
      v[i] = rho[i];
      v[n + i] = r[k][i];
    }
    for (std::size_t j = 0; j < n; ++j)
      if (s.piv[j] != j) std::swap(v[j], v[s.piv[j]]);
    for (std::size_t i = 1; i < 2 * n; ++i) {
      const double* multipliers = s.lu.row(i);
      double acc = v[i];
      for (std::size_t j = 0, end = std::min(i, n); j < end; ++j)
        if (v[j] != 0.0) acc -= multipliers[j] * v[j];
      v[i] = acc;
    }
    for (std::size_t i = 0; i < n; ++i) {
      z[k][i] = v[i];
      rho[i] = v[n + i];
    }
  }
  std::vector<double> ends(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    ends[i] = rho[i];
    ends[n + i] = g[i];
  }
  last_.solve(ends);
  for (std::size_t i = 0; i < n; ++i) {
    z[0][i] = ends[i];
    z[N][i] = ends[n + i];
  }
  // Backward: U z_k = t_k - border z_0 - next z_{k+1}.
  for (std::size_t k = N; k-- > 1;) {
    const Step& s = steps_[k - 1];
    std::vector<double>& zk = z[k];
    const std::vector<double>& z0 = z[0];
    const std::vector<double>& zn = z[k + 1];
    for (std::size_t i = 0; i < n; ++i) {
      double acc = zk[i];
      const double* b = s.border.row(i);
      const double* c = s.next.row(i);
      for (std::size_t j = 0; j < n; ++j) acc -= b[j] * z0[j] + c[j] * zn[j];
      zk[i] = acc;
    }
    for (std::size_t i = n; i-- > 0;) {
      double acc = zk[i];
      for (std::size_t j = i + 1; j < n; ++j) acc -= s.lu(i, j) * zk[j];
      zk[i] = acc / s.lu(i, i);
    }
  }
  for (const auto& zk : z)
    for (double e : zk)
      if (!std::isfinite(e)) return false;
  return true;
}

}  // namespace rt::bvp
