#include "model/jacobian.h"

#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "model/derivatives.h"
#include "model/dual.h"
#include "model/model_point.h"
#include "model/state_powers.h"
#include "runtime/linalg/vector_clones.h"

namespace vemtor {

namespace {

using Pattern = std::array<std::uint32_t, kNumStates>;  // row i: the states dydt(i + 1) reads

// The sparsity of the Jacobian, from the equations on dependency sets.
constexpr Pattern sparsity() {
  const double p[kNumParams]{};
  const double Kn[kThresholdPowers]{};
  ModelPoint in;
  in.p = p;
  in.Kn = Kn;
  Dependencies y[kNumStates], xn[kStatePowers], d[kNumStates];
  for (std::size_t k = 0; k < kNumStates; ++k) y[k].states = std::uint32_t{1} << k;
  for (std::size_t i = 0; i < kStatePowers; ++i) xn[i] = y[kStatePowerSites[i].base - 1];
  derivatives(in, y, xn, d);
  Pattern rows{};
  for (std::size_t i = 0; i < kNumStates; ++i) rows[i] = d[i].states;
  return rows;
}

// Columns that share no row can share one direction of the dual numbers: a greedy colouring
// of the columns (Curtis, Powell and Reid, "On the estimation of sparse Jacobian matrices",
// J. Inst. Maths Applics 13, 1974).
struct Colouring {
  std::size_t count = 0;
  std::array<std::size_t, kNumStates> of{};  // colour of each column
};

constexpr Colouring colourColumns(const Pattern& rows) {
  Colouring c;
  std::array<std::uint32_t, kNumStates> rowsOfColour{};
  for (std::size_t j = 0; j < kNumStates; ++j) {
    std::uint32_t rowsOfColumn = 0;
    for (std::size_t i = 0; i < kNumStates; ++i)
      if (rows[i] >> j & 1u) rowsOfColumn |= std::uint32_t{1} << i;
    std::size_t colour = 0;
    while (rowsOfColour[colour] & rowsOfColumn) ++colour;
    rowsOfColour[colour] |= rowsOfColumn;
    c.of[j] = colour;
    if (colour + 1 > c.count) c.count = colour + 1;
  }
  return c;
}

constexpr Pattern kSparsity = sparsity();
constexpr Colouring kColouring = colourColumns(kSparsity);
using JacobianDual = Dual<kColouring.count>;

// The pattern's entries, row by row: where each goes in J and which direction carries it.
struct Entry {
  std::size_t at;      // i * kNumStates + j
  std::size_t row;     // i
  std::size_t colour;  // the direction of column j
};
constexpr std::size_t kEntryCount = [] {
  std::size_t count = 0;
  for (const std::uint32_t columns : kSparsity) count += std::popcount(columns);
  return count;
}();
constexpr std::array<Entry, kEntryCount> kEntries = [] {
  std::array<Entry, kEntryCount> entries{};
  std::size_t e = 0;
  for (std::size_t i = 0; i < kNumStates; ++i)
    for (std::size_t j = 0; j < kNumStates; ++j)
      if (kSparsity[i] >> j & 1u) entries[e++] = {i * kNumStates + j, i, kColouring.of[j]};
  return entries;
}();

// The equations on dual numbers, with every operation inlined (flatten), so that the clone for
// wider vectors carries the derivative arithmetic.
RT_VECTOR_CLONES [[gnu::flatten]] void dualDerivatives(const ModelPoint& in, const JacobianDual* yd,
                                                       JacobianDual* d) {
  // The powers' values as an evaluation forms them (the last one's, when it was at this point).
  double x[kStatePowers], n[kStatePowers], value[kStatePowers];
  for (std::size_t i = 0; i < kStatePowers; ++i) {
    x[i] = yd[kStatePowerSites[i].base - 1].v;
    n[i] = in.p[kStatePowerSites[i].exponent - 1];
  }
  statePowersOfLastCall(x, n, value);
  JacobianDual xn[kStatePowers];
  for (std::size_t i = 0; i < kStatePowers; ++i)
    xn[i] = powWithValue(yd[kStatePowerSites[i].base - 1], n[i], value[i]);
  derivatives(in, yd, xn, d);
}

}  // namespace

void modelJacobian(RunContext& ctx, double t, const std::vector<double>& y, rt::DenseMatrix& J) {
  PointLookup look;
  lookUpPoint(ctx, t, y.size(), look);
  const ModelPoint& in = look.point;

  JacobianDual yd[kNumStates], d[kNumStates];
  for (std::size_t k = 0; k < kNumStates; ++k) {
    yd[k].v = y[k];
    yd[k].d.fill(0.0);
    yd[k].d[kColouring.of[k]] = 1;
  }
  dualDerivatives(in, yd, d);

  // Entries outside the pattern are zero in every Jacobian of the model, so a J that already
  // holds one keeps them as they are: zeroing 441 entries took a tenth of the Jacobian's time.
  if (J.rows != kNumStates || J.cols != kNumStates || J.a.size() != kNumStates * kNumStates)
    J.resize(kNumStates, kNumStates);
  // One load and one store per entry, the positions known to the compiler.
  double* const a = J.a.data();
  [&]<std::size_t... e>(std::index_sequence<e...>) {
    ((a[kEntries[e].at] = d[kEntries[e].row].d[kEntries[e].colour]), ...);
  }
  (std::make_index_sequence<kEntryCount>{});
}

}  // namespace vemtor
