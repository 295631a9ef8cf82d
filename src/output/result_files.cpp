// Placeholder until the result writer is written.
#include "output/result_files.h"

namespace vemtor {
void writeResultFiles(const RunContext&) {}
}  // namespace vemtor
