// Placeholder until the step recorder is written.
#include "integration/write_data.h"

namespace vemtor {
int WriteData(RunContext&, double, const std::vector<double>&, const std::string&) { return 0; }
}  // namespace vemtor
