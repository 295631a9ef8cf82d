/*
 * Reads the job's settings into a RunSettings, except for two values that go straight into the
 * RunContext. readSettings assigns by exact key and keeps the lines that do not fit the key=value
 * pattern, which missingKeyHint later searches to explain an absent key. The file is deleted once
 * read, so another call needs a newly written one.
 */
#include "input/settings.h"

#include <algorithm>
#include <cstdio>

#include "input/setting_warnings.h"
#include "runtime/text/str2double.h"
#include "runtime/text/text_file.h"
#include "runtime/text/text_table.h"

namespace vemtor {

RunSettings readSettings(RunContext& ctx) {
  const char* const fileName = "Settings.txt";
  const rt::TextTable table = rt::readTextTable(fileName, "%[^=]%*c%[^\n]", rt::Misfit::SkipLine);
  const std::vector<std::string>& Settings = table.columns[0].texts;
  const std::vector<std::string>& SettingVals = table.columns[1].texts;

  RunSettings s;
  for (std::size_t i = 0; i < Settings.size(); ++i) {
    const std::string& key = Settings[i];
    const std::string& value = SettingVals[i];
    // Keeps the text beside the parsed number for later messages. A repeated key overwrites both,
    // so they stay in step.
    if (key == "maxStep" || key == "relt" || key == "abst" || key == "refine")
      s.written[key] = {value, table.recordLines[i]};
    if (key == "maxStep") s.maxStep = rt::str2double(value);
    else if (key == "relt") s.relt = rt::str2double(value);
    else if (key == "abst") s.abst = rt::str2double(value);
    else if (key == "refine") s.refine = rt::str2double(value);
    else if (key == "solver") s.ODESolver = value;
    else if (key == "NMax") s.NMax = value;
    else if (key == "envFile") ctx.ENVFILE = value;
    else if (key == "precision") ctx.FULL_PRECISION = value == "full";
    if (const auto warning = settingLineWarning(key, value, kSettingKeys))
      std::fprintf(stderr, "vemtor_06: warning: %s\n", warning->c_str());
  }
  for (const rt::TextTable::Line& line : table.skipped)
    s.withoutEquals.push_back({line.text, line.number});
  rt::deleteFile(fileName);
  return s;
}

std::string missingKeyHint(const RunSettings& s, std::string_view key) {
  for (const RunSettings::Written& line : s.withoutEquals) {
    std::string_view text = line.text;
    // For a line of blanks the search gives npos, which min cuts down to the text's size to keep
    // remove_prefix in range.
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    if (equalIgnoringCase(text.substr(0, key.size()), key))
      return "; line " + std::to_string(line.line) + ", " + rt::quoteText(line.text) +
             ", has no \"=\", so it sets nothing";
  }
  return "";
}

}  // namespace vemtor
