/*
 * Checks the hints for doubtful settings lines: closestKey picks the most similar known key, and
 * settingLineWarning returns a text, or nothing for a line in order. An unknown key is still only
 * a warning, and the text says that it is ignored.
 */
#include "input/setting_warnings.h"

#include <gtest/gtest.h>

#include <string>

#include "input/settings.h"

namespace {

using vemtor::kSettingKeys;

// The first three differ from a known key in case alone; the others lack a letter, and "envfil"
// differs in case too.
TEST(SettingWarnings, ClosestKeyPrefersCaseThenEditDistance) {
  EXPECT_EQ(vemtor::closestKey("relT", kSettingKeys), "relt");
  EXPECT_EQ(vemtor::closestKey("NMAX", kSettingKeys), "NMax");
  EXPECT_EQ(vemtor::closestKey("maxstep", kSettingKeys), "maxStep");
  EXPECT_EQ(vemtor::closestKey("solvr", kSettingKeys), "solver");
  EXPECT_EQ(vemtor::closestKey("envfil", kSettingKeys), "envFile");
  EXPECT_EQ(vemtor::closestKey("precison", kSettingKeys), "precision");
}

struct LineCase {
  std::string key, value;
  // Matched as a substring, so the rest of the wording may change freely.
  std::string warning;  // a part of the warning; empty: no warning
};

TEST(SettingWarnings, UnknownKeysBlanksAndOtherPrecisions) {
  for (const LineCase& c : {
           LineCase{"relt", "1e-6", ""},
           LineCase{"precision", "full", ""},
           LineCase{"envFile", "a=b", ""},
           LineCase{"relT", "1e-6",
                    "unknown key \"relT\" is ignored; the closest known key is "
                    "\"relt\""},
           LineCase{"colour", "blue", "unknown key \"colour\""},
           LineCase{"relt ", " 1e-6", "blanks around \"=\" in the line \"relt = 1e-6\""},
           LineCase{"relt ", "1e-6", "write \"relt=1e-6\"."},
           LineCase{"solver", " ode45", "write \"solver=ode45\"."},
           LineCase{"Relt ", "1", "\"Relt\" is not a known key either (closest: \"relt\")"},
           LineCase{"precision", "Full", "precision \"Full\" is not \"full\""},
       }) {
    // Key and value arrive untrimmed, which is how "relt " can be told from "relt".
    const auto w = vemtor::settingLineWarning(c.key, c.value, kSettingKeys);
    if (c.warning.empty()) {
      // The message is evaluated only when the check fails, so w holds a text whenever it is
      // dereferenced.
      EXPECT_FALSE(w) << c.key << ": " << *w;
    } else {
      ASSERT_TRUE(w) << c.key;
      EXPECT_NE(w->find(c.warning), std::string::npos) << *w;
    }
  }
}

}  // namespace
