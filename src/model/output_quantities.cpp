/*
 * Sorts a list of output codes once into runs of states to copy and terms to compute, then
 * computes the terms at each point from the state, parameters, light and darkness. A table built
 * at compile time from kStateCodes decides which group a code belongs to, and the switch holds the
 * formulas of the second group. The last selection stays in a thread-local object, so a repeated
 * list costs only a comparison.
 */
#include "model/output_quantities.h"

#include <array>
#include <cmath>

#include "model/output_codes.h"
#include "model/rate_shapes.h"

namespace vemtor {

namespace {

// The state that each output code from 0 to 75 reports as it is (1 to 21, from kStateCodes),
// or 0 for a rate term or a parameter.
constexpr auto kStateOfCode = [] {
  // Has 76 slots so that a code indexes it directly; slots left at 0 mark the codes that are not
  // states. Code 55 is the 17th entry of kStateCodes, so its slot holds 17.
  std::array<unsigned char, 76> states{};
  for (std::size_t k = 0; k < kStateCodes.size(); ++k)
    states[static_cast<std::size_t>(kStateCodes[k])] = static_cast<unsigned char>(k + 1);
  return states;
}();

// Value of output code `code` (1..75); each code by its own formula, grouped as the
// derivative terms it reports.
[[gnu::always_inline]] inline double quantity(int code, const double* p, const double* s,
                                              double light, double Dark) {
  // P and Y take numbers from 1, as the equations do, and subtract 1 for the arrays.
  auto P = [p](int k) { return p[k - 1]; };
  auto Y = [s](int k) { return s[k - 1]; };
  switch (code) {
    case 17:
      return Rep(Y(16), P(3), P(4)) * (light * (P(1) * Y(13) + P(2)));
    case 18:
      return Rep(Y(16), P(3), P(4)) * Act(Y(9), P(5), P(6), P(7));
    case 19:
      return Deg(Y(1), P(8), P(9));
    case 20:
      return P(10) * Y(1);
    case 21:
      return Deg(Y(2), P(13), P(14));
    // A difference of two opposite flows, so the value is negative when P(12) * Y(3) exceeds P(11)
    // * Y(2).
    case 22:
      return P(11) * Y(2) - P(12) * Y(3);
    case 23:
      return Deg(Y(3), P(15), P(16));
    case 24:
      return Act(Y(12), P(17), P(18), P(19)) * Rep(Y(3), P(20), P(21));
    case 25:
      return Deg(Y(4), P(22), P(23));
    case 26:
      return P(24) * Y(4);
    // Darkness scales the maximum rate only, so this term vanishes at light 1 or more, while code
    // 28 reports the part that does not depend on light.
    case 27:
      return Deg(Y(5), Dark * P(27), P(29));
    case 28:
      return Deg(Y(5), P(28), P(29));
    case 29:
      return P(25) * Y(5) - P(26) * Y(6);
    case 30:
      return Deg(Y(6), Dark * P(30), P(32));
    case 31:
      return Deg(Y(6), P(31), P(32));
    case 32:
      return Act(Y(6), P(33), P(34), P(35));
    case 33:
      return Deg(Y(7), P(36), P(37));
    case 34:
      return P(38) * Y(7);
    case 35:
      return Deg(Y(8), P(41), P(42));
    case 36:
      return P(39) * Y(8) - P(40) * Y(9);
    case 37:
      return Deg(Y(9), P(43), P(44));
    // The repression by Y(6) is written out with its power formed once. The product is taken
    // before the division, so rewriting it through Rep could change the last bits of the result.
    case 38: {
      const double Kn = std::pow(P(48), P(50));
      return (light * P(45) * Y(13) + (light * P(46) * Kn) / (Kn + std::pow(Y(6), P(50)))) *
             Rep(Y(3), P(49), P(51));
    }
    case 39: {
      const double Kn = std::pow(P(48), P(50));
      return (P(47) * Kn) / (Kn + std::pow(Y(6), P(50))) * Rep(Y(3), P(49), P(51));
    }
    case 40:
      return Deg(Y(10), P(52), P(53));
    case 41:
      return P(54) * Y(10);
    case 42:
      return Deg(Y(11), P(57), P(58));
    case 43:
      return P(55) * Y(11) - P(56) * Y(12);
    case 44:
      return Deg(Y(12), P(59), P(60));
    case 45:
      return Dark * P(61);
    case 46:
      return P(64) * light * Y(13);
    // Here the maximum rate has the higher number: V is P(63) and K is P(62).
    case 47:
      return Deg(Y(13), P(63), P(62));
    case 48:
      return light * P(65) * Y(13);
    // Act takes V, n, K in that order, so P(66) is the exponent although it comes second.
    case 49:
      return Act(Y(3), P(67), P(66), P(68));
    case 50:
      return Deg(Y(14), P(69), P(70));
    case 51:
      return P(71) * Y(14);
    case 52:
      return Deg(Y(15), P(74), P(75));
    case 53:
      return P(72) * Y(15) - P(73) * Y(16);
    case 54:
      return Deg(Y(16), P(76), P(77));
    case 56:
      return P(78);
    // Uses the same P(8) and P(9) as code 19, on Y(17) instead of Y(1); codes 61, 65, 69 and 74
    // likewise share their parameters with 25, 33, 40 and 50.
    case 57:
      return Deg(Y(17), P(8), P(9));
    case 58:
      return P(79) * Y(17);
    case 60:
      return P(80);
    case 61:
      return Deg(Y(18), P(22), P(23));
    case 62:
      return P(81) * Y(18);
    case 64:
      return P(82);
    case 65:
      return Deg(Y(19), P(36), P(37));
    case 66:
      return P(83) * Y(19);
    case 68:
      return P(84);
    case 69:
      return Deg(Y(20), P(52), P(53));
    case 70:
      return P(85) * Y(20);
    case 71:
      return P(86);
    case 73:
      return P(87);
    case 74:
      return Deg(Y(21), P(69), P(70));
    case 75:
      return P(88) * Y(21);
    // Needs a nonzero table entry: with 0, Y would read in front of the state. A new code that is
    // not a state therefore needs its own case.
    default:
      return Y(kStateOfCode[static_cast<std::size_t>(code)]);
  }
}

}  // namespace

// The codes 1, 2, 3, 17, 4 give a run of three states at position 0, a term at position 3 and a
// new run of one state at position 4.
OutputSelection::OutputSelection(const std::vector<int>& codes) : codes_(codes) {
  for (std::size_t j = 0; j < codes.size(); ++j) {
    const int code = codes[j];
    if (code < 1 || code > 75) continue;
    const int state = kStateOfCode[static_cast<std::size_t>(code)];
    if (!state) {
      terms_.push_back({j, code});
      continue;
    }
    const std::size_t from = static_cast<std::size_t>(state - 1);
    if (!copies_.empty()) {
      Copy& last = copies_.back();
      // A run grows only when position and state both continue it. Codes 16 and 55 join, being
      // states 16 and 17; a repeated code starts a new run, because its state does not advance.
      if (last.position + last.count == j && last.state + last.count == from) {
        ++last.count;
        continue;
      }
    }
    copies_.push_back({j, from, 1});
  }
}

void OutputSelection::fillTerms(const double* s, const ModelPoint& in, double* out) const {
  for (const Term& q : terms_) out[q.position] = quantity(q.code, in.p, s, in.light, in.Dark);
}

// The reference is to the thread's one kept object: a call with a different list replaces its
// contents, also for callers that still hold the reference.
const OutputSelection& outputSelection(const std::vector<int>& codes) {
  thread_local OutputSelection selection{{}};
  if (!selection.selects(codes)) selection = OutputSelection(codes);
  return selection;
}

void refreshOutput(RunContext& ctx, const std::vector<double>& y, const ModelPoint& in) {
  refreshOutput(ctx, outputSelection(ctx.OPREQUIRED), y, in);
}

}  // namespace vemtor
