#pragma once
// Conversion of a whole text to a number.
#include <string_view>

namespace rt {

// The text as one decimal number: optional sign, digits with an optional decimal point, an
// optional exponent, white space allowed before and after. Anything else (an empty text, a
// word, a second number, a hexadecimal or "inf" spelling) gives NaN; the conversion never
// fails. A number beyond the double range gives an infinity, as the decimal conversion does.
double str2double(std::string_view text);

}  // namespace rt
