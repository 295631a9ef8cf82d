#pragma once
// The requested output quantities: for each code of OPREQUIRED, a state, one rate term of the
// equations or a parameter, recomputed from the latest evaluation's inputs.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "job/run_context.h"
#include "model/derivatives.h"

namespace vemtor {

// What a list of output codes asks for, sorted out once for the job: runs of positions that
// copy consecutive states, and the positions of rate terms and parameters with their codes.
// Positions whose code lies outside 1..75 are in neither.
class OutputSelection {
 public:
  explicit OutputSelection(const std::vector<int>& codes);

  // Whether this is the selection of `codes`.
  bool selects(const std::vector<int>& codes) const { return codes == codes_; }
  // Whether any selected value needs the parameters, light or darkness of the point.
  bool needsModelPoint() const { return !terms_.empty(); }
  // out[j] for every selected position j, from the state s and the inputs of `in`.
  void fill(const double* s, const ModelPoint& in, double* out) const {
    for (const Copy& c : copies_) {
      if (c.count == 1) out[c.position] = s[c.state];
      else std::copy_n(s + c.state, c.count, out + c.position);
    }
    if (!terms_.empty()) fillTerms(s, in, out);
  }

 private:
  struct Copy {
    std::size_t position, state, count;  // out[position + i] = s[state + i], i < count
  };
  struct Term {
    std::size_t position;
    int code;
  };
  void fillTerms(const double* s, const ModelPoint& in, double* out) const;

  std::vector<int> codes_;
  std::vector<Copy> copies_;
  std::vector<Term> terms_;
};

// The selection of `codes`, kept from the last call while the codes stay the same.
const OutputSelection& outputSelection(const std::vector<int>& codes);

// Writes OUTPUT(j) for every listed code from 1 to 75, from the state y and the parameters,
// light value and darkness of `in`. Positions whose code lies outside 1..75 keep their value.
// OUTPUT is sized to OPREQUIRED when it is not.
void refreshOutput(RunContext& ctx, const std::vector<double>& y, const ModelPoint& in);
// The same with the selection of OPREQUIRED at hand.
inline void refreshOutput(RunContext& ctx, const OutputSelection& selection,
                          const std::vector<double>& y, const ModelPoint& in) {
  if (ctx.OUTPUT.size() != ctx.OPREQUIRED.size()) ctx.OUTPUT.resize(ctx.OPREQUIRED.size(), 0.0);
  selection.fill(y.data(), in, ctx.OUTPUT.data());
}

}  // namespace vemtor
