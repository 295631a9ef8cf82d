/*
 * Sends the message through a one-file ResultSet and rethrows its standard exceptions as
 * StatusFileError, keeping their text.
 */
#include "app/return_msg.h"

#include "output/result_set.h"

namespace vemtor {

void ReturnMsg(const std::string& s) {
  try {
    ResultSet set;
    ResultFile& f = set.add("ReturnMsg.txt", NumberFormat::Fixed6, "status file");
    f.text(s);
    f.close();
    set.commit();
  } catch (const std::exception& e) {
    throw StatusFileError(e.what());
  }
}

}  // namespace vemtor
