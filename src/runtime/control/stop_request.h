#pragma once
// A request to stop a long computation, set asynchronously (from a signal handler) and checked
// by the integration step loop and the boundary-value Newton loop at safe points.
#include <csignal>
#include <stdexcept>
#include <string>

namespace rt {

// Async-signal-safe: records the signal number; nothing else happens in the caller's context.
void requestStop(int signal) noexcept;
// The signal of a pending request, or 0.
int stopSignal() noexcept;
// Forget a pending request (tests; a program that handles the stop and goes on).
void clearStopRequest() noexcept;

// Thrown by a loop that saw a pending request; `where` says how far the computation came.
class Interrupted : public std::runtime_error {
 public:
  Interrupted(int signal, const std::string& where);
  int signal() const noexcept { return signal_; }

 private:
  int signal_;
};

// Throws Interrupted when a stop was requested; `where` is built only then.
template <class Where>
void throwIfStopRequested(Where&& where) {
  if (const int s = stopSignal()) throw Interrupted(s, where());
}

}  // namespace rt
