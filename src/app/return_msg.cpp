#include "app/return_msg.h"

#include "runtime/text/text_file.h"

namespace vemtor {

void ReturnMsg(const std::string& s) {
  rt::OutputFile f("ReturnMsg.txt");
  f.write(s);
  f.close();
}

}  // namespace vemtor
