#pragma once
// The linear system of a two-point collocation method on N mesh intervals with n unknowns per
// mesh point:
//
//   A_i z_i + B_i z_{i+1} = r_i     (i = 0 .. N-1, one block row per interval)
//   Ca  z_0 + Cb  z_N     = g       (the boundary conditions)
//
// It is eliminated interval by interval with row pivoting inside the two block rows that share
// an unknown, keeping the coupling to z_0 as a border column; the boundary rows meet the last
// reduced block row in a final 2n x 2n system. This is Gaussian elimination with partial
// pivoting restricted to the block structure: O(N n^3) work and O(N n^2) storage, no dense
// (N n)^2 matrix and no products of interval blocks, so long intervals with growing and decaying
// modes stay accurate.
#include <cstddef>
#include <vector>

#include "runtime/linalg/dense_matrix.h"
#include "runtime/linalg/lu.h"

namespace rt::bvp {

class BorderedAbd {
 public:
  // Starts a factorisation for `intervals` block rows of n unknowns each.
  void reset(std::size_t n, std::size_t intervals);
  // Adds block row i (in order, i = 0 .. N-1). Returns false when the system is singular.
  bool addInterval(const DenseMatrix& A, const DenseMatrix& B);
  // Adds the boundary rows and completes the factorisation. Returns false when singular.
  bool finish(const DenseMatrix& Ca, const DenseMatrix& Cb);
  // Solves for z (N + 1 vectors of n) with right-hand sides r (N vectors of n) and g.
  // Returns false when the solution is not finite (a numerically singular system).
  bool solve(const std::vector<std::vector<double>>& r, const std::vector<double>& g,
             std::vector<std::vector<double>>& z) const;

 private:
  // One eliminated unknown block z_k (k = 1 .. N-1): the pivoted factors of the stacked 2n x n
  // coefficient block, and the coupling of its n pivot rows to z_0 and to z_{k+1}.
  struct Step {
    DenseMatrix lu;  // 2n x n: U on top, multipliers below the diagonal
    std::vector<std::size_t> piv;
    DenseMatrix border;  // n x n, on z_0
    DenseMatrix next;    // n x n, on z_{k+1}
  };

  std::size_t n_ = 0;
  std::size_t intervals_ = 0;
  std::size_t added_ = 0;
  std::vector<Step> steps_;
  DenseMatrix curBorder_;  // the reduced block row still open: curBorder_ z_0 + curNext_ z_k
  DenseMatrix curNext_;
  LU last_;  // the final 2n x 2n system in (z_0, z_N)
  // Workspace of addInterval: the two block rows being eliminated, and which rows have a
  // nonzero z_0 part and z_{k+1} part.
  DenseMatrix work_;
  std::vector<unsigned char> hasBorder_, hasNext_;
};

}  // namespace rt::bvp
