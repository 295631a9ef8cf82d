#pragma once
// LU factorisation with partial pivoting of a square dense matrix.
//
// The solvers factor matrices of one sparsity pattern again and again (I - c J for a new c or a
// new J of the same equations). For up to kMaxAnalysed rows, a factorisation records what the
// elimination touched: for each column the rows it may pivot on and eliminate, and the columns
// of each pivot row, from the nonzero pattern of the matrix and the row interchanges chosen (a
// symbolic factorisation, as the sparse direct solvers keep one for the factorisations that
// follow: I. S. Duff, A. M. Erisman, J. K. Reid, Direct Methods for Sparse Matrices, 2nd ed.,
// Oxford 2017). The next matrix of that pattern is eliminated on those entries alone, and checked
// on its way to choose the same pivots. Every other entry is zero in the dense elimination too, so
// the factors are the dense ones to the bit (up to the sign of a zero); a matrix that would pivot
// otherwise, or that meets a multiplier that is not finite, takes the dense elimination.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/linalg/dense_matrix.h"

namespace rt {

class LU {
 public:
  // Matrices of up to this many rows have their pattern analysed.
  static constexpr std::size_t kMaxAnalysed = 64;

  // Factors A; returns false when A is singular to working precision (a zero or non-finite
  // pivot). The factors are then unusable.
  bool factor(const DenseMatrix& A);
  // Solves A x = b in place (b has size n).
  void solve(double* b) const;
  void solve(std::vector<double>& b) const { solve(b.data()); }
  std::size_t size() const { return n_; }
  // The nonzeros of the factors off the diagonal (what a substitution visits), and the number
  // of factorisations that reused the analysis of an earlier one.
  std::size_t nonzeros() const { return lower_.size() + upper_.size(); }
  long reusedAnalyses() const { return reused_; }

 private:
  enum class Reuse { Done, Singular, NotApplicable };
  bool eliminateDense(bool& finiteMultipliers);
  Reuse eliminateAnalysed();
  void analyse();
  void keepNonzeros();
  bool samePattern(const DenseMatrix& A);

  std::size_t n_ = 0;
  DenseMatrix lu_;
  std::vector<std::size_t> piv_;
  std::vector<double> invDiag_;  // reciprocal pivots: back substitution multiplies

  // The factors' off-diagonal nonzeros, in column order within a row. Forward substitution
  // visits the rows of L that have some, each with the end of its entries in lower_; back
  // substitution every row of U from the last, row k's entries ending at upperEnd_[k] of upper_
  // (and starting at upperEnd_[k + 1]). The row interchanges (k, piv_[k]) with piv_[k] != k
  // are in swaps_.
  struct Entry {
    double value;
    std::uint32_t column;
  };
  struct RowEnd {
    std::uint32_t row, end;
  };
  std::vector<Entry> lower_, upper_;
  std::vector<RowEnd> lowerRows_;
  std::vector<std::uint32_t> upperEnd_, swaps_;

  // The analysis: the pattern it was made for (a bit mask of each row's nonzeros), and for each
  // column k the rows below k that may hold a nonzero there before the interchange (the pivot
  // candidates) and after it (the rows eliminated), the columns right of k that the pivot row
  // may hold, and the columns left of k of the final row k (L's pattern).
  bool analysed_ = false;
  std::vector<std::uint64_t> pattern_, scratch_;
  std::vector<std::uint32_t> candidates_, eliminated_, pivotRow_, lowerColumns_;
  std::vector<std::uint32_t> candidatesStart_, eliminatedStart_, pivotRowStart_, lowerColumnsStart_;
  long reused_ = 0;
};

}  // namespace rt
