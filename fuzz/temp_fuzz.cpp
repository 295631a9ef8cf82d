// "Temp.txt": pairs of time and temperature (one lone number only as the whole file), times
// that do not decrease.
#include "model_data_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const fuzz::ModelDataRead r = fuzz::readModelDataWith("Temp.txt", text);
  if (!r.ok) return 0;
  const vemtor::Matrix& t = r.ctx.TEMP_DEF;
  fuzz::require(r.ctx.HAS_TEMP == 1, "HAS_TEMP is 1 when the file exists");
  fuzz::require(t.cols() == 2 || (t.cols() == 1 && t.rows() == 1) || t.empty(),
                "pairs, or one lone number");
  for (std::size_t c = 1; c <= t.cols(); ++c)
    fuzz::requireFinite(fuzz::column(t, c), "schedule values are finite");
  if (t.cols() > 0) fuzz::requireNonDecreasing(fuzz::column(t, 1));
  return 0;
}
