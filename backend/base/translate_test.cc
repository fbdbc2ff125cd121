// The real catalogs of the build (<build>/locale) read through gettext in this process, the way the
// application sets it up at start.
#include "base/translate.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <ostream>
#include <vector>

namespace hoonk {
namespace {

const std::vector<std::string> kCatalogs = {"de", "fr", "es", "it", "pt_BR", "nl",
                                            "pl", "ru", "ja", "zh_CN", "ar", "en_XA"};
constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

bool locale_installed(const char* name) {
  locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
  if (!locale) return false;
  freelocale(locale);
  return true;
}

// Puts `env` into the process's environment (and nothing else of the locale variables) and sets the process
// up as the application does; puts the C locale back afterwards.
class TranslateTest : public ::testing::Test {
 protected:
  UiLanguage speak(const Environment& env) {
    for (const char* name : kVariables) unsetenv(name);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    UiLanguage language = resolve_ui_language(env, kCatalogs);
    use_ui_language(language, HOONK_TEST_CATALOG_DIR);
    return language;
  }
  void TearDown() override {
    for (const char* name : kVariables) unsetenv(name);
    std::setlocale(LC_ALL, "C");
  }
};

struct Case {
  const char* what;
  Environment env;
  const char* quit;  // what tr("Quit") must say
};

// gtest names a failing case by what it is for.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class TranslateTableTest : public TranslateTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TranslateTableTest, TheTrayAndThePageAgree) {
  const Case& c = GetParam();
  speak(c.env);
  EXPECT_EQ(tr("Quit"), c.quit) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TranslateTableTest,
    ::testing::Values(
        Case{"German", {{"LANG", "de_DE.UTF-8"}}, "Beenden"},
        Case{"Japanese, in UTF-8", {{"LANG", "ja_JP.UTF-8"}}, "終了"},
        Case{"Arabic", {{"LANG", "ar_EG.UTF-8"}}, "إنهاء"},
        Case{"English under C.UTF-8", {{"LANG", "C.UTF-8"}}, "Quit"},
        Case{"LANGUAGE under C.UTF-8", {{"LANGUAGE", "fr"}, {"LANG", "C.UTF-8"}}, "Quitter"},
        Case{"LANGUAGE ignored under C", {{"LANGUAGE", "fr"}, {"LANG", "C"}}, "Quit"},
        Case{"the pseudo-locale has no catalog of ours", {{"LANG", "en_XA.UTF-8"}}, "Quit"},
        // gettext alone would find no catalog for these, or another one than the page shows.
        Case{"Portuguese of Portugal reads pt_BR", {{"LANG", "pt_PT.UTF-8"}}, "Sair"},
        Case{"Chinese of Singapore reads zh_CN", {{"LANG", "zh_SG.UTF-8"}}, "退出"},
        Case{"English first in LANGUAGE stays English", {{"LANGUAGE", "en_GB:de"}, {"LANG", "de_DE.UTF-8"}}, "Quit"},
        Case{"LANGUAGE without a catalog falls back to the locale",
             {{"LANGUAGE", "sv"}, {"LANG", "nl_NL.UTF-8"}},
             "Afsluiten"},
        // A locale that names a catalog but is not installed on the machine.
        Case{"a German locale that is not installed", {{"LANG", "de_LU.UTF-8"}}, "Beenden"},
        Case{"a Japanese locale that is not installed", {{"LC_ALL", "ja_XX.UTF-8"}}, "終了"}));

// Only the character set and the messages follow the locale: a number printed or read in German stays
// "1.5", as every console line and file of the application expects.
TEST_F(TranslateTest, NumbersDoNotChangeWithTheLocale) {
  if (!locale_installed("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/setup makes it)";
  // The fault this guards against is real under that locale: all of it would print "1,5".
  ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8"));
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  ASSERT_STREQ(text, "1,5");
  std::setlocale(LC_ALL, "C");

  speak({{"LANG", "de_DE.UTF-8"}});
  ASSERT_EQ(tr("Quit"), "Beenden");
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  EXPECT_STREQ(text, "1.5");
  EXPECT_EQ(std::to_string(0.25), "0.250000");
  EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
  EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "de_DE.UTF-8");
  // The clock and weekdays follow the locale; the numbers above stay as they are.
  EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "de_DE.UTF-8");
}

}  // namespace
}  // namespace hoonk
