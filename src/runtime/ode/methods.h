#pragma once
// The initial-value methods by name: the one table that says which names are methods and
// makes their steppers.
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/ode/stepper.h"

namespace rt::ode {

// The method names, in the order they are matched: "ode45", "ode23", "ode113", "ode23s",
// "ode23t", "ode23tb", "ode15s".
std::vector<std::string_view> methodNames();
bool isMethod(std::string_view method);
// A new stepper of the named method, or nullptr for a name that is not a method.
std::unique_ptr<Stepper> makeStepper(std::string_view method);

std::unique_ptr<Stepper> makeDormandPrince45();    // "ode45"
std::unique_ptr<Stepper> makeBogackiShampine23();  // "ode23"
std::unique_ptr<Stepper> makeAdamsPece();          // "ode113"
std::unique_ptr<Stepper> makeNdf15();              // "ode15s"
std::unique_ptr<Stepper> makeRosenbrock23();       // "ode23s"
std::unique_ptr<Stepper> makeTrapezoidal();        // "ode23t"
std::unique_ptr<Stepper> makeTrBdf2();             // "ode23tb"

}  // namespace rt::ode
