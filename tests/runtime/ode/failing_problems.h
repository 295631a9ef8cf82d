#pragma once
// Runs that cannot go on: problems that end every method's run early, the message of the error
// that the driver then throws, and the time that the message names.
#include <limits>
#include <stdexcept>
#include <string>

#include "runtime/ode/integrate.h"

namespace rt::ode::testing {

// y' = -y, but the derivative is NaN past t = 1.
inline void nanPastOne(double t, const Vec& y, Vec& dydt) {
  dydt[0] = t > 1 ? std::numeric_limits<double>::quiet_NaN() : -y[0];
}

// y' = y^2, which from y(0) = 1 blows up at t = 1.
inline void blowsUpAtOne(double, const Vec& y, Vec& dydt) { dydt[0] = y[0] * y[0]; }

// The message of the error that integrate throws, or "" when it succeeds.
inline std::string failureOf(const std::string& method, const Rhs& f, double t0, double tEnd,
                             const Vec& y0, const Options& o) {
  try {
    integrate(method, f, t0, tEnd, y0, o);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// The time after "t = " in a message.
inline double timeIn(const std::string& msg) { return std::stod(msg.substr(msg.find("t = ") + 4)); }

}  // namespace rt::ode::testing
