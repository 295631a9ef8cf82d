#pragma once
// Numbers in messages.
#include <string>

namespace rt {

// The shortest text that reads back as v.
std::string numberText(double v);
// v with `significant` significant digits, as printf's "%.*g" writes it.
std::string numberText(double v, int significant);

}  // namespace rt
