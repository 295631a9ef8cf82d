#pragma once
// Operations kept callable for the calling tools although they do nothing.
#include <string>

namespace vemtor {

// Mode "final": nothing to do.
void final(const std::string& modelname);

// Post-run hook of a job whose settings name an "envFile": nothing to do.
void DoCalculations(const std::string& modelname);

}  // namespace vemtor
