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
//
// Opt-in (setOrdering), a matrix of up to kMaxAnalysed rows is factored with its rows and
// columns taken in one fill-reducing order, Q A Q^T, chosen once for each nonzero pattern: the
// Markowitz choice among the diagonal entries, the one of least (r - 1)(c - 1) for the r
// nonzeros of its row and c of its column in the part still to be eliminated (the Markowitz
// strategy restricted to the diagonal, Duff, Erisman, Reid, ch. "Local pivotal strategies").
// Its pivots are then chosen by threshold partial pivoting (ibid.): the diagonal entry while it
// is at least kPivotThreshold times the largest of its column, the largest otherwise, as
// without an order; 0.1, the value the book recommends, bounds the growth and keeps the
// diagonal pivots of the order nearly always. A singular matrix is reported as without it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/linalg/dense_matrix.h"

namespace rt {

class LU {
 public:
  // Matrices of up to this many rows have their pattern analysed.
  static constexpr std::size_t kMaxAnalysed = 64;
  // The threshold of the pivot choice with an order.
  static constexpr double kPivotThreshold = 0.1;

  // With `on`, later factorisations eliminate in a fill-reducing order (see above); without it
  // (the default) in the natural order with partial pivoting.
  void setOrdering(bool on);

  // Factors A; returns false when A is singular to working precision (a zero or non-finite
  // pivot). The factors are then unusable.
  bool factor(const DenseMatrix& A);
  // The same for an A of up to kMaxAnalysed rows whose nonzero pattern the caller knows:
  // pattern[i] has bit j set where A(i, j) != 0 (NaN included), and no other bit.
  bool factor(const DenseMatrix& A, const std::uint64_t* pattern);
  // Solves A x = b in place (b has size n).
  void solve(double* b) const;
  void solve(std::vector<double>& b) const { solve(b.data()); }
  std::size_t size() const { return n_; }
  // The nonzeros of the factors off the diagonal (what a substitution visits), and the number
  // of factorisations that reused the analysis of an earlier one.
  std::size_t nonzeros() const { return lower_.value.size() + upper_.value.size(); }
  long reusedAnalyses() const { return reused_; }

 private:
  enum class Reuse { Done, Singular, NotApplicable };
  bool factorOfPattern(const DenseMatrix& A);
  bool eliminateDense(bool& finiteMultipliers);
  Reuse eliminateAnalysed();
  void analyse();
  void keepNonzeros();
  bool keepValues();
  void findPattern(const DenseMatrix& A);
  void chooseOrder();
  void permute(const DenseMatrix& A);
  void permutePattern();
  std::size_t n_ = 0;
  DenseMatrix lu_;
  std::vector<std::size_t> piv_;
  std::vector<double> invDiag_;  // reciprocal pivots: back substitution multiplies

  // With an order: row and column k of the matrix eliminated are order_[k] of A, and
  // solve() takes b[gather_[k]] as the k-th element of the permuted right-hand side (the order
  // and the row interchanges in one). threshold_ is 1 without an order: plain partial pivoting.
  bool ordering_ = false, ordered_ = false;
  double threshold_ = 1.0;
  DenseMatrix permuted_;
  std::vector<std::uint32_t> order_, gather_;
  std::vector<std::uint64_t> orderedFor_;  // the pattern of A the order was chosen for
  // Where the analysed entries of A go in lu_, when the analysis has no interchanges.
  struct Load {
    std::uint32_t to, from;
  };
  std::vector<Load> loads_;

  // The factors' off-diagonal nonzeros, in column order within a row, the rows in the order the
  // substitutions take them: values and columns in arrays of their own. Forward substitution
  // visits the rows of L that have some, each with the number of its entries; back substitution
  // every row of U from the last, row k with upperCount_[k] entries. The row interchanges
  // (k, piv_[k]) with piv_[k] != k are in swaps_.
  struct Factor {
    std::vector<double> value;
    std::vector<std::uint32_t> column;
    void resize(std::size_t size) {
      value.resize(size);
      column.resize(size);
    }
  };
  struct RowCount {
    std::uint32_t row, count;
  };
  template <bool kShortRows>
  void substitute(double* b) const;
  template <bool kShortRows, class Store>
  void backSubstitute(const double* x, std::size_t plain, Store store) const;
  Factor lower_, upper_;
  std::vector<RowCount> lowerRows_;
  std::vector<std::uint32_t> upperCount_, swaps_;
  std::vector<std::uint32_t> lowerCount_;  // with an order: the number of every row's entries
  // The first rows without entries: of L with an order, and of U; and the last rows of U without
  // entries (up to the first ones with an order).
  std::size_t leadingLower_ = 0, leadingUpper_ = 0, trailingUpper_ = 0;
  // With an analysis whose entries of the factors were all nonzero the last time (kept_), where
  // in lu_ each entry of lower_ and upper_ comes from: the factors of the next matrix of the
  // pattern, if they have no zero either, take the same lists with new values.
  bool kept_ = false;
  std::vector<std::uint32_t> lowerFrom_, upperFrom_;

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
