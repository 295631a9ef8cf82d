/*
 * Checks that a stop request made inside an output callback ends the running integration with an
 * exception carrying the signal and the time reached, and that polling throws only once a request
 * is made.
 */
#include "runtime/control/stop_request.h"

#include <gtest/gtest.h>

#include <csignal>

#include "runtime/ode/integrate.h"

namespace {

struct StopRequest : testing::Test {
  // The request outlives the test that made it and would otherwise stop the next one.
  void TearDown() override { rt::clearStopRequest(); }
};

TEST_F(StopRequest, StopsAnIntegrationAtTheNextStepAndSaysWhere) {
  int outputs = 0;
  rt::ode::Options o;
  o.MaxStep = 0.01;
  o.OutputFcn = [&](double, const rt::ode::Vec&, const std::string& flag) {
    // Counts only calls with an empty flag; five steps of 0.01 give the t = 0.05 expected below.
    if (flag.empty() && ++outputs == 5) rt::requestStop(SIGTERM);
    return 0;
  };
  const auto f = [](double, const rt::ode::Vec& y, rt::ode::Vec& d) { d[0] = -y[0]; };
  try {
    rt::ode::integrate("ode45", f, 0.0, 10.0, {1.0}, o);
    FAIL() << "not stopped";
  } catch (const rt::Interrupted& e) {
    EXPECT_EQ(e.signal(), SIGTERM);
    EXPECT_EQ(outputs, 5);  // no step after the request
    EXPECT_NE(std::string(e.what()).find("ode45 stopped at t = 0.05"), std::string::npos)
        << e.what();
  }
}

TEST_F(StopRequest, WithoutARequestNothingIsThrown) {
  EXPECT_EQ(rt::stopSignal(), 0);
  EXPECT_NO_THROW(rt::throwIfStopRequested([] { return std::string("x"); }));
  rt::requestStop(SIGINT);
  EXPECT_THROW(rt::throwIfStopRequested([] { return std::string("x"); }), rt::Interrupted);
}

}  // namespace
