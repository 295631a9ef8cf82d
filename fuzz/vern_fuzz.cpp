// "Vern.txt": the lines put together give the file back byte for byte, each line but the
// last ending in "\n".
#include "model_data_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const fuzz::ModelDataRead r = fuzz::readModelDataWith("Vern.txt", text);
  fuzz::require(r.ok, "every Vern.txt is readable");
  fuzz::require(r.ctx.HAS_VERN == 1, "HAS_VERN is 1 when the file exists");
  std::string joined;
  for (std::size_t i = 0; i < r.ctx.VERN_VALS.size(); ++i) {
    const std::string& line = r.ctx.VERN_VALS[i];
    fuzz::require(!line.empty(), "no empty line");
    const std::size_t nl = line.find('\n');
    fuzz::require(nl == std::string::npos ? i + 1 == r.ctx.VERN_VALS.size() : nl + 1 == line.size(),
                  "a line ends at its first line feed");
    joined += line;
  }
  fuzz::require(joined == text, "the lines give the file byte for byte");
  return 0;
}
