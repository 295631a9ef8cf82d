// "Settings.txt": the key=value table in memory, then the reader on the file.
#include "fuzz_support.h"
#include "input/settings.h"
#include "runtime/text/text_table.h"

// Checks the settings text in two passes over the same bytes. The first scans it in memory and
// tests the table's shape and the order of its record lines; an error reported there is accepted.
// The second writes the text to a scratch directory and runs the real reader, which must succeed
// on arbitrary bytes and must remove the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const std::size_t lines = fuzz::lineCount(text);
  fuzz::readsOrReports([&] {
    const rt::TextTable t =
        rt::scanTextTable(text, "%[^=]%*c%[^\n]", rt::Misfit::SkipLine, "Settings.txt");
    fuzz::require(t.columns.size() == 2, "two columns");
    fuzz::require(
        t.columns[0].texts.size() == t.records() && t.columns[1].texts.size() == t.records(),
        "one key and one value per record");
    std::size_t previous = 0;
    for (std::size_t i = 0; i < t.records(); ++i) {
      fuzz::require(t.recordLines[i] > previous && t.recordLines[i] <= lines,
                    "one record per line, in order, inside the text");
      previous = t.recordLines[i];
      for (const std::string& s : {t.columns[0].texts[i], t.columns[1].texts[i]})
        fuzz::require(s.find_first_of("\r\n") == std::string::npos, "no field spans a line end");
      fuzz::require(t.columns[0].texts[i].find('=') == std::string::npos, "a key holds no \"=\"");
    }
  });

  fuzz::enterScratchDir();
  fuzz::writeFile("Settings.txt", text);
  vemtor::RunContext ctx;
  const bool read = fuzz::readsOrReports([&] {
    const vemtor::RunSettings s = vemtor::readSettings(ctx);
    for (const auto& [key, w] : s.written)
      fuzz::require(w.line >= 1 && w.line <= lines, "a setting's line lies inside the file");
  });
  fuzz::require(read, "a settings file is always readable");
  fuzz::require(!fuzz::exists("Settings.txt"), "the settings file is consumed");
  return 0;
}
