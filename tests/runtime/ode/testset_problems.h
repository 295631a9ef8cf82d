#pragma once
// The classic initial-value test problems of the stiff and non-stiff literature, with tight
// reference states at their end times, and the measure of accuracy used on them: significant
// correct digits.
//
// Definitions as in E. Hairer, G. Wanner, "Solving Ordinary Differential Equations II",
// Springer 1996 (HIRES, OREGO, ROBER, VDPOL, E5) and E. Hairer, S. P. Norsett, G. Wanner,
// "Solving Ordinary Differential Equations I", Springer 1993 (Arenstorf orbit, Pleiades), and
// in the CWI/Bari IVP test set. The reference states were computed with a Radau IIA code (stiff
// problems) or an eighth-order explicit Runge-Kutta code (non-stiff ones) at RelTol 1e-13 and
// checked against a second tight run; the E5 values hold about four digits, the others eleven
// or more.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/ode/integrate.h"
#include "stiff_reference_problems.h"  // ROBER: robertson

namespace rt::ode::testing {

struct TestSetProblem {
  std::string name;
  Rhs f;
  double tEnd;  // from t = 0
  Vec y0;
  Vec reference;  // the state at tEnd
  // Size below which a component's error counts absolutely: AbsTol = scale * RelTol in a run,
  // and the digits are counted relative to max(|reference|, scale).
  double scale;
};

// HIRES: growth and differentiation of plant tissue under light, 8 equations.
inline void hires(double, const Vec& y, Vec& dy) {
  dy[0] = -1.71 * y[0] + 0.43 * y[1] + 8.32 * y[2] + 0.0007;
  dy[1] = 1.71 * y[0] - 8.75 * y[1];
  dy[2] = -10.03 * y[2] + 0.43 * y[3] + 0.035 * y[4];
  dy[3] = 8.32 * y[1] + 1.71 * y[2] - 1.12 * y[3];
  dy[4] = -1.745 * y[4] + 0.43 * y[5] + 0.43 * y[6];
  dy[5] = -280.0 * y[5] * y[7] + 0.69 * y[3] + 1.71 * y[4] - 0.43 * y[5] + 0.69 * y[6];
  dy[6] = 280.0 * y[5] * y[7] - 1.81 * y[6];
  dy[7] = -dy[6];
}

// OREGO: the Oregonator model of the Belousov-Zhabotinsky reaction.
inline void orego(double, const Vec& y, Vec& dy) {
  dy[0] = 77.27 * (y[1] + y[0] * (1.0 - 8.375e-6 * y[0] - y[1]));
  dy[1] = (y[2] - (1.0 + y[0]) * y[1]) / 77.27;
  dy[2] = 0.161 * (y[0] - y[2]);
}

// VDPOL: Van der Pol's oscillator in singular-perturbation form, epsilon = 1e-6.
inline void vdpol(double, const Vec& y, Vec& dy) {
  dy[0] = y[1];
  dy[1] = ((1.0 - y[0] * y[0]) * y[1] - y[0]) / 1e-6;
}

// E5: a chemical pyrolysis with rate constants spanning 17 decades, whose components fall to
// 1e-143.
inline void e5(double, const Vec& y, Vec& dy) {
  constexpr double A = 7.89e-10, B = 1.1e7, C = 1.13e3, M = 1e6;
  dy[0] = -A * y[0] - B * y[0] * y[2];
  dy[1] = A * y[0] - M * C * y[1] * y[2];
  dy[3] = B * y[0] * y[2] - C * y[3];
  dy[2] = dy[1] - dy[3];
}

// Arenstorf: a periodic orbit of a satellite in the restricted three-body problem
// (Earth-Moon), state (x, y, x', y').
constexpr double kArenstorfPeriod = 17.0652165601579625588917206249;
inline void arenstorf(double, const Vec& y, Vec& dy) {
  constexpr double mu = 0.012277471, muPrime = 1.0 - mu;
  const double d1 = std::pow((y[0] + mu) * (y[0] + mu) + y[1] * y[1], 1.5);
  const double d2 = std::pow((y[0] - muPrime) * (y[0] - muPrime) + y[1] * y[1], 1.5);
  dy[0] = y[2];
  dy[1] = y[3];
  dy[2] = y[0] + 2.0 * y[3] - muPrime * (y[0] + mu) / d1 - mu * (y[0] - muPrime) / d2;
  dy[3] = y[1] - 2.0 * y[2] - muPrime * y[1] / d1 - mu * y[1] / d2;
}

// Pleiades: seven bodies of masses 1..7 in the plane, state x1..x7, y1..y7, x1'..x7', y1'..y7'.
inline void pleiades(double, const Vec& y, Vec& dy) {
  constexpr int n = 7;
  for (int i = 0; i < n; ++i) {
    dy[i] = y[2 * n + i];
    dy[n + i] = y[3 * n + i];
    double ax = 0.0, ay = 0.0;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const double dx = y[j] - y[i], dyy = y[n + j] - y[n + i];
      const double r3 = std::pow(dx * dx + dyy * dyy, 1.5);
      ax += (j + 1) * dx / r3;
      ay += (j + 1) * dyy / r3;
    }
    dy[2 * n + i] = ax;
    dy[3 * n + i] = ay;
  }
}

inline const std::vector<TestSetProblem>& testSetProblems() {
  static const std::vector<TestSetProblem> v = {
      {"HIRES",
       hires,
       321.8122,
       {1, 0, 0, 0, 0, 0, 0, 0.0057},
       {0.0007371312573325454, 0.00014424857263161425, 5.888729740967177e-05, 0.0011756513432831092,
        0.0023863561988306907, 0.006238968252740798, 0.0028499983951853144, 0.002850001604814678},
       1.0},
      {"OREGO",
       orego,
       360.0,
       {1, 2, 3},
       {1.0008148703185227, 1228.1785215498921, 132.05549428465324},
       1.0},
      {"ROBER5",
       robertson,
       1e5,
       {1, 0, 0},
       {0.017865921142108825, 7.274751468440201e-08, 0.9821340061103703},
       1e-4},
      {"ROBER11",
       robertson,
       1e11,
       {1, 0, 0},
       {2.0833401497004557e-08, 8.333360770331418e-14, 0.9999999791665166},
       1e-4},
      {"VDPOL", vdpol, 2.0, {2, -0.66}, {1.7061674375431999, -0.8928100165510946}, 1.0},
      {"E5",
       e5,
       1e13,
       {1.76e-3, 0, 0, 0},
       {3.3885686417274562e-143, 8.808755427174204e-23, 8.913919595202613e-23,
        2.596867352993329e-97},
       1e-20},
      {"Arenstorf",
       arenstorf,
       kArenstorfPeriod,
       {0.994, 0, 0, -2.00158510637908252240537862224},
       {0.994, 0, 0, -2.00158510637908252240537862224},
       1.0},
      {"Pleiades",
       pleiades,
       3.0,
       {3, 3, -1, -3, 2, -2,   2,    3, -3, 2, 0,     0, -4, 4,
        0, 0, 0,  0,  0, 1.75, -1.5, 0, 0,  0, -1.25, 1, 0,  0},
       {0.37061391438702546, 3.2372840920574495,   -3.2225590324184203, 0.6597091455784465,
        0.34255817071552547, 1.5621721014008696,   -0.7003092922204698, -3.9434375855202544,
        -3.271380973972134,  5.22508184345005,     -2.590612434977778,  1.1982136933948944,
        -0.2429682344938684, 1.0914492404305973,   3.4170038062934047,  1.3545845016257847,
        -2.5900655978093083, 2.0250537347182935,   -1.1558151001630366, -0.8072988170212502,
        0.595239635421784,   -3.741244961244765,   0.3773459685754963,  0.9386858869490864,
        0.36679222272116124, -0.34740463537775257, 2.3449154481803554,  -1.947020434261647},
       1.0},
  };
  return v;
}

inline const TestSetProblem& testSetProblem(const std::string& name) {
  for (const TestSetProblem& p : testSetProblems())
    if (p.name == name) return p;
  throw std::invalid_argument("no test-set problem " + name);
}

// Significant correct digits of y: -log10 max_i |y_i - ref_i| / max(|ref_i|, scale); capped at
// 16 for an exact result, and -inf for a state that is not finite.
inline double significantDigits(const TestSetProblem& p, const Vec& y) {
  double worst = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const double r = std::abs(y[i] - p.reference[i]) / std::max(std::abs(p.reference[i]), p.scale);
    if (!(r <= worst)) worst = r;  // keeps NaN
  }
  if (std::isnan(worst)) return -std::numeric_limits<double>::infinity();
  return worst == 0.0 ? 16.0 : -std::log10(worst);
}

// One run of a method on a problem from 0 to tEnd at RelTol relTol, AbsTol scale * relTol,
// keeping only the final state.
struct TestSetRun {
  Vec y;
  double scd = 0;
  Stats stats;
};

inline TestSetRun runTestSet(const std::string& method, const TestSetProblem& p, double relTol,
                             std::size_t maxPoints) {
  Options o;
  o.RelTol = relTol;
  o.AbsTol = p.scale * relTol;
  o.MaxStep = p.tEnd;
  o.keepStates = false;
  o.maxPoints = maxPoints;
  const Result r = integrate(method, p.f, 0.0, p.tEnd, p.y0, o);
  return {r.y.back(), significantDigits(p, r.y.back()), r.stats};
}

}  // namespace rt::ode::testing
