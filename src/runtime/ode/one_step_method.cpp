#include "runtime/ode/one_step_method.h"

#include <algorithm>
#include <cmath>

namespace rt::ode {

namespace {

// h_new = h min(facmax, max(facmin, fac err^(-1/3))) for an error estimate of O(h^3) (E. Hairer,
// S. P. Norsett, G. Wanner, Solving Ordinary Differential Equations I, 2nd ed., Springer 1993,
// Sec. II.4, eq. (4.13)), with facmax = 1 right after a rejection.
constexpr double kErrorExponent = 1.0 / 3.0;
constexpr double kSafety = 0.8;          // fac
constexpr double kMaxGrowth = 5.0;       // facmax
constexpr double kMaxShrink = 0.1;       // facmin
constexpr double kFailureShrink = 0.25;  // after unsolved stages or non-finite values
// Growth factors in [1, kHoldBelow] are not taken by the methods that keep an iteration matrix.
constexpr double kHoldBelow = 1.2;
// The errors whose factor lies in [1, kHoldBelow] for certain: those between
// (kSafety / kHoldBelow)^3 = 0.29630 and kSafety^3 = 0.512, with margins (relative 6e-5 in
// the factor) far beyond the rounding of the power. A held step needs no power there.
constexpr double kSurelyHeldAbove = 0.2964;
constexpr double kSurelyHeldBelow = 0.5119;

}  // namespace

double growthAfterAcceptance(double err, bool afterRejection, bool holdSmallGrowth) {
  if (holdSmallGrowth && err > kSurelyHeldAbove && err < kSurelyHeldBelow) return 1.0;
  double factor = err > 0.0 ? kSafety * std::pow(err, -kErrorExponent) : kMaxGrowth;
  factor = std::min(factor, kMaxGrowth);
  if (afterRejection) factor = std::min(factor, 1.0);
  if (holdSmallGrowth && factor >= 1.0 && factor <= kHoldBelow) factor = 1.0;
  return factor;
}

namespace {

double cutAfterRejection(const TrialResult& result) {
  if (result.outcome != TrialOutcome::Ok || !std::isfinite(result.err)) return kFailureShrink;
  return std::max(kMaxShrink, kSafety * std::pow(result.err, -kErrorExponent));
}

}  // namespace

double OneStepMethod::sizeAfterAcceptance(const Trial& trial, const TrialResult& result,
                                          const Rejections& rejections) {
  return trial.absh * growthAfterAcceptance(result.err, rejections.count > 0, holdSmallGrowth_);
}

double OneStepMethod::sizeAfterRejection(const Trial& trial, const TrialResult& result,
                                         const Rejections&) {
  return trial.absh * cutAfterRejection(result);
}

}  // namespace rt::ode
