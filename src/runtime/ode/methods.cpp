/*
 * Looks method names up in one fixed table of names and factory functions, so listing, testing and
 * creating agree on the same set.
 */
#include "runtime/ode/methods.h"

#include <array>

namespace rt::ode {

namespace {
struct Entry {
  std::string_view name;
  std::unique_ptr<Stepper> (*make)();
};
// The count must grow with the rows: one too large leaves an entry with an empty name and a null
// factory, which "" would match.
const std::array<Entry, 7> kMethods = {{
    {"ode45", makeDormandPrince45},
    {"ode23", makeBogackiShampine23},
    {"ode113", makeAdamsPece},
    {"ode23s", makeRosenbrock23},
    {"ode23t", makeTrapezoidal},
    {"ode23tb", makeTrBdf2},
    {"ode15s", makeNdf15},
}};

// Matches the exact spelling, case included; the result points into the static table, so callers
// don't own it.
const Entry* find(std::string_view method) {
  for (const Entry& e : kMethods)
    if (e.name == method) return &e;
  return nullptr;
}
}  // namespace

std::vector<std::string_view> methodNames() {
  std::vector<std::string_view> names;
  for (const Entry& e : kMethods) names.push_back(e.name);
  return names;
}

bool isMethod(std::string_view method) { return find(method) != nullptr; }

std::unique_ptr<Stepper> makeStepper(std::string_view method) {
  const Entry* e = find(method);
  return e ? e->make() : nullptr;
}

}  // namespace rt::ode
