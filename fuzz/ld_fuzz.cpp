// "LD.txt": rows of one width, one row at most per line, times that do not decrease.
#include "model_data_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const fuzz::ModelDataRead r = fuzz::readModelDataWith("LD.txt", text);
  if (!r.ok) return 0;
  const vemtor::Matrix& ld = r.ctx.LD_DEF;
  fuzz::require(r.ctx.HAS_LD == static_cast<double>(ld.cols()) - 1, "HAS_LD is the width less 1");
  fuzz::require(ld.rows() <= fuzz::lineCount(text), "at most one row per line");
  fuzz::require((ld.rows() == 0) == (ld.cols() == 0), "rows exactly when columns");
  for (std::size_t c = 1; c <= ld.cols(); ++c)
    fuzz::requireFinite(fuzz::column(ld, c), "schedule values are finite");
  if (ld.cols() > 0) fuzz::requireNonDecreasing(fuzz::column(ld, 1));
  return 0;
}
