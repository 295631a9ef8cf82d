#pragma once
// Factories of the initial-value methods.
#include <memory>

#include "runtime/ode/stepper.h"

namespace rt::ode {

std::unique_ptr<Stepper> makeDormandPrince45();    // "ode45"
std::unique_ptr<Stepper> makeBogackiShampine23();  // "ode23"
std::unique_ptr<Stepper> makeAdamsPece();          // "ode113"
std::unique_ptr<Stepper> makeNdf15();              // "ode15s"
std::unique_ptr<Stepper> makeRosenbrock23();       // "ode23s"
std::unique_ptr<Stepper> makeTrapezoidal();        // "ode23t"
std::unique_ptr<Stepper> makeTrBdf2();             // "ode23tb"

}  // namespace rt::ode
