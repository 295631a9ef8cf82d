#pragma once
#include <string>

namespace vemtor {

// Writes `s` unchanged as the whole content of "ReturnMsg.txt".
void ReturnMsg(const std::string& s);

}  // namespace vemtor
