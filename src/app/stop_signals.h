#pragma once
// The signals that stop a job cleanly (what a batch scheduler, a terminal or a closed session
// sends), and the file-size signal, which must not kill a job silently.
#include <string>

namespace vemtor {

// SIGTERM, SIGINT and SIGHUP only record a stop request, which the solver loops act on; a
// second one of them ends the process at once. SIGXFSZ is ignored, so that a write beyond the
// file-size limit fails with its reason instead.
void installStopHandlers();

// "SIGTERM", "SIGINT", "SIGHUP", or "signal N" for another.
std::string signalName(int signal);

}  // namespace vemtor
