// Placeholder until the method is written: the name is not yet available.
#include "runtime/ode/methods.h"

namespace rt::ode {
std::unique_ptr<Stepper> makeDormandPrince45() { return nullptr; }
}  // namespace rt::ode
