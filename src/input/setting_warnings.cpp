/*
 * Turns one key and value pair of the settings into at most one warning text. settingLineWarning
 * picks the case, testing for blanks first, then the precision value, then an unknown key, and
 * takes its suggestion from closestKey, which ranks the known keys by an edit distance that
 * ignores case. Nothing here prints or keeps state, so the caller decides where the text goes.
 */
#include "input/setting_warnings.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace vemtor {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edit distance with a single rolling row: after round i, row[j] is the cost of turning the first
// i characters of a into the first j of b. "relt" against "abst" gives 3, since only the final t
// agrees.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t change = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, change});
      // The value saved before row[j] was overwritten is the diagonal neighbour of the next
      // column.
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool isKnown(std::string_view key, std::span<const std::string_view> known) {
  return std::find(known.begin(), known.end(), key) != known.end();
}

std::string quoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  out.append(s);
  out.push_back('"');
  return out;
}

}  // namespace

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view closestKey(std::string_view key, std::span<const std::string_view> known) {
  std::string_view best;
  std::size_t bestDistance = 0;
  for (const std::string_view k : known) {
    if (equalIgnoringCase(key, k)) return k;
    const std::size_t d = editDistance(key, k);
    // The strict comparison keeps the first of equally distant keys, and the empty test admits the
    // first key whatever its distance.
    if (best.empty() || d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  return best;
}

std::optional<std::string> settingLineWarning(const std::string& key, const std::string& value,
                                              std::span<const std::string_view> known) {
  // Only blanks next to the "=" count here. A blank before the key leads to the unknown-key case
  // instead.
  const bool blanks =
      (!key.empty() && isBlank(key.back())) || (!value.empty() && isBlank(value.front()));
  std::string text = "Settings.txt: ";
  if (blanks) {
    const std::string_view name = trimmed(key);
    std::string fixed(name);
    fixed += '=';
    fixed += trimmed(value);
    text += "blanks around \"=\" in the line " + quoted(key + "=" + value);
    text += ": the key is read as " + quoted(key);
    text += " and the value as " + quoted(value);
    text += "; write " + quoted(fixed) + ".";
    // The trimmed name is looked up, so "rellt =1" gets one message that reports the blank and
    // also suggests "relt".
    if (!isKnown(name, known)) {
      text += ' ' + quoted(name);
      text += " is not a known key either (closest: " + quoted(closestKey(name, known)) + ").";
    }
  } else if (key == "precision" && value != "full") {
    text += "precision " + quoted(value) + " is not \"full\"; the results keep six decimals.";
  } else if (!isKnown(key, known)) {
    text += "unknown key " + quoted(key);
    text += " is ignored; the closest known key is " + quoted(closestKey(key, known));
    text += " (keys are case-sensitive).";
  } else {
    return std::nullopt;
  }
  return text;
}

}  // namespace vemtor
