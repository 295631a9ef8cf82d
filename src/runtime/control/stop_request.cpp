/*
 * Keeps the latest stop signal in one process-wide slot until it is cleared.
 */
#include "runtime/control/stop_request.h"

namespace rt {

namespace {
// A signal handler may portably write this type.
volatile std::sig_atomic_t pendingSignal = 0;
}

void requestStop(int signal) noexcept { pendingSignal = signal; }
int stopSignal() noexcept { return pendingSignal; }
void clearStopRequest() noexcept { pendingSignal = 0; }

Interrupted::Interrupted(int signal, const std::string& where)
    : std::runtime_error(where), signal_(signal) {}

}  // namespace rt
