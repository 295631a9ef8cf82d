/*
 * Turns process signals into a stop request and names them for messages.
 */
#include "app/stop_signals.h"

#include <csignal>

#include "runtime/control/stop_request.h"

namespace vemtor {

namespace {
extern "C" void onStopSignal(int signal) { rt::requestStop(signal); }
}  // namespace

void installStopHandlers() {
  struct sigaction stop {};
  stop.sa_handler = onStopSignal;
  sigemptyset(&stop.sa_mask);
  // SA_RESETHAND restores the default action at the first delivery, so the same signal again kills
  // the process; SA_RESTART resumes interrupted system calls where the system allows it.
  stop.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &stop, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
}

std::string signalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

}  // namespace vemtor
