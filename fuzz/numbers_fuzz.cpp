// "Params.txt" and "States.txt": the finite numbers before the first text that is not a
// number, as an independent scan of the same text finds them.
#include "model_data_fuzz.h"
#include "runtime/text/number_scan.h"
#include "runtime/text/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  std::vector<double> expected;
  const bool scanned = fuzz::readsOrReports(
      [&] { expected = rt::TextCursor(rt::withoutByteOrderMark(text), "Params.txt").scanReals(); });
  fuzz::requireFinite(expected, "scanned numbers are finite");

  fuzz::ModelDataRead p = fuzz::readModelDataWith("Params.txt", text);
  fuzz::require(p.ok == scanned, "Params.txt fails exactly on an overflowing number");
  if (p.ok) fuzz::require(p.ctx.PARAM_VALS == expected, "Params.txt gives the leading numbers");

  fuzz::ModelDataRead s = fuzz::readModelDataWith("States.txt", text);
  fuzz::require(s.ok == scanned, "States.txt fails exactly on an overflowing number");
  if (s.ok) fuzz::require(s.states == expected, "States.txt gives the leading numbers");
  return 0;
}
