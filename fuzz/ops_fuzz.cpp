// The ".ops" output codes: whole numbers only, one per record, the table and the reader
// agreeing.
#include <climits>

#include "model_data_fuzz.h"
#include "runtime/text/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  std::size_t records = 0;
  const bool scanned = fuzz::readsOrReports([&] {
    const rt::TextTable t = rt::scanTextTable(text, "%d", rt::Misfit::Fail, "m.ops");
    // A broken invariant aborts inside require instead of throwing, so readsOrReports cannot
    // mistake it for bad input.
    fuzz::require(t.columns.size() == 1 && t.columns[0].integers.size() == t.records(),
                  "one integer per record");
    // The table holds long long, so a code such as 2147483648 would still be intact here and be
    // caught.
    for (long long v : t.columns[0].integers)
      fuzz::require(v >= INT_MIN && v <= INT_MAX, "codes fit an int");
    records = t.records();
  });
  const fuzz::ModelDataRead r = fuzz::readModelDataWith("m.ops", text);
  fuzz::require(r.ok == scanned, "the reader fails exactly when the table does");
  // records is still 0 after a failed scan, but the check above ensures that r.ok implies a
  // completed one.
  if (r.ok) fuzz::require(r.ctx.OPREQUIRED.size() == records, "every code is kept");
  return 0;
}
