/*
 * Runs resolve_ui_language over a table of environments and checks the three things it returns:
 * the catalog for the texts, the language tag for the page, and what gettext has to be told. Each
 * row hands over its variables as a value, so the test sets nothing in the process's environment.
 * The table goes from the locale alone, over which variable wins, to LANGUAGE and malformed input.
 * A last test repeats the choice with a single catalog, to show that the list passed in decides
 * what can be chosen.
 */
#include "base/language.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace hoonk {
namespace {

// There is no plain English catalog in the list, so English results have an empty catalog name.
// Portuguese and Chinese come with one region each, which the region rows of the table depend on.
const std::vector<std::string> kCatalogs = {"de", "fr", "es", "it", "pt_BR", "nl",
                                            "pl", "ru", "ja", "zh_CN", "ar", "en_XA"};

// The page's tag under the C locale: English on the 24-hour clock.
constexpr const char* kC = "en-u-hc-h23";

struct Case {
  const char* what;
  Environment env;
  // Written in the order catalog, tag, gettext_languages; the catalog has an underscore where the
  // tag has a hyphen, as in pt_BR and pt-BR.
  UiLanguage expected;
};

// gtest names a failing case by what it is for.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class ResolveUiLanguageTest : public ::testing::TestWithParam<Case> {};

TEST_P(ResolveUiLanguageTest, ChoosesCatalogTagAndWhatGettextMustBeTold) {
  const Case& c = GetParam();
  const UiLanguage got = resolve_ui_language(c.env, kCatalogs);
  // EXPECT rather than ASSERT, so that one run shows each field that is wrong in a row.
  EXPECT_EQ(got.catalog, c.expected.catalog) << c.what;
  EXPECT_EQ(got.tag, c.expected.tag) << c.what;
  // The comparison tells an empty optional from a string: LANG=C expects no value, LANGUAGE=C:de
  // expects the string C.
  EXPECT_EQ(got.gettext_languages, c.expected.gettext_languages) << c.what;
}

// No value: use_ui_language then leaves LANGUAGE as it is instead of overwriting it.
const std::optional<std::string> kLeave;

// The tag keeps the user's region even where the catalog has another: pt_PT reads pt_BR but is
// tagged pt-PT. For LANGUAGE=en_GB:de the catalog is empty, yet gettext is told en_GB, because
// with de still in the list it would go on to German while the page stays English. In
// sv:eo:pl_PL:de the first two entries have no catalog, so pl_PL wins and de is not reached.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveUiLanguageTest,
    ::testing::Values(
        // The locale alone.
        Case{"nothing set", {}, {"", kC, kLeave}},
        Case{"German", {{"LANG", "de_DE.UTF-8"}}, {"de", "de-DE", "de"}},
        Case{"Austrian German keeps its region", {{"LANG", "de_AT.UTF-8"}}, {"de", "de-AT", "de"}},
        Case{"Egyptian Arabic", {{"LANG", "ar_EG.UTF-8"}}, {"ar", "ar-EG", "ar"}},
        Case{"Japanese, codeset and modifier dropped", {{"LANG", "ja_JP.eucJP@x"}}, {"ja", "ja-JP", "ja"}},
        Case{"a bare language", {{"LANG", "fr"}}, {"fr", "fr", "fr"}},
        Case{"Brazilian Portuguese exactly", {{"LANG", "pt_BR.UTF-8"}}, {"pt_BR", "pt-BR", "pt_BR"}},
        Case{"Portuguese of Portugal counts as pt_BR", {{"LANG", "pt_PT.UTF-8"}}, {"pt_BR", "pt-PT", "pt_BR"}},
        Case{"bare Portuguese gets the catalog's region", {{"LANG", "pt"}}, {"pt_BR", "pt-BR", "pt_BR"}},
        Case{"Chinese of China", {{"LANG", "zh_CN.UTF-8"}}, {"zh_CN", "zh-CN", "zh_CN"}},
        Case{"Chinese of Singapore is simplified", {{"LANG", "zh_SG.UTF-8"}}, {"zh_CN", "zh-SG", "zh_CN"}},
        Case{"bare Chinese", {{"LANG", "zh"}}, {"zh_CN", "zh-CN", "zh_CN"}},
        Case{"Chinese of Taiwan is not zh_CN", {{"LANG", "zh_TW.UTF-8"}}, {"", "en", kLeave}},
        Case{"Chinese of Hong Kong is not zh_CN", {{"LANG", "zh_HK.UTF-8"}}, {"", "en", kLeave}},
        Case{"a language we do not ship", {{"LANG", "sv_SE.UTF-8"}}, {"", "en", kLeave}},
        Case{"the user's English keeps its region", {{"LANG", "en_GB.UTF-8"}}, {"", "en-GB", kLeave}},
        Case{"the pseudo-locale", {{"LANG", "en_XA.UTF-8"}}, {"en_XA", "en-XA", "en_XA"}},
        Case{"C", {{"LANG", "C"}}, {"", kC, kLeave}},
        Case{"C.UTF-8", {{"LANG", "C.UTF-8"}}, {"", kC, kLeave}},
        Case{"POSIX", {{"LANG", "POSIX"}}, {"", kC, kLeave}},
        Case{"odd letter case", {{"LANG", "DE_at.utf8"}}, {"de", "de-AT", "de"}},
        Case{"a numeric region", {{"LANG", "es_419.UTF-8"}}, {"es", "es-419", "es"}},
        // Which variable wins, as gettext reads them.
        Case{"LC_ALL over LC_MESSAGES over LANG",
             {{"LC_ALL", "ja_JP.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "de_DE.UTF-8"}},
             {"ja", "ja-JP", "ja"}},
        Case{"LC_MESSAGES over LANG", {{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, {"fr", "fr-FR", "fr"}},
        Case{"an empty variable counts as unset", {{"LC_ALL", ""}, {"LANG", "nl_NL.UTF-8"}}, {"nl", "nl-NL", "nl"}},
        Case{"LC_ALL=C wins even over a German LANG", {{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, {"", kC, kLeave}},
        // LANGUAGE.
        Case{"LANGUAGE before the locale", {{"LANGUAGE", "ru"}, {"LANG", "de_DE.UTF-8"}}, {"ru", "ru", "ru"}},
        Case{"the first LANGUAGE entry with a catalog",
             {{"LANGUAGE", "sv:eo:pl_PL:de"}, {"LANG", "de_DE.UTF-8"}},
             {"pl", "pl-PL", "pl"}},
        Case{"LANGUAGE without a catalog falls back to the locale",
             {{"LANGUAGE", "sv:eo"}, {"LANG", "it_IT.UTF-8"}},
             {"it", "it-IT", "it"}},
        Case{"English first in LANGUAGE wins over a later catalog",
             {{"LANGUAGE", "en_GB:de"}, {"LANG", "de_DE.UTF-8"}},
             {"", "en-GB", "en_GB"}},
        Case{"C in LANGUAGE means untranslated", {{"LANGUAGE", "C:de"}, {"LANG", "de_DE.UTF-8"}}, {"", kC, "C"}},
        Case{"LANGUAGE is ignored under C", {{"LANGUAGE", "de"}, {"LANG", "C"}}, {"", kC, kLeave}},
        Case{"LANGUAGE is ignored under POSIX", {{"LANGUAGE", "de"}, {"LC_ALL", "POSIX"}}, {"", kC, kLeave}},
        Case{"LANGUAGE is ignored with no locale at all", {{"LANGUAGE", "de"}}, {"", kC, kLeave}},
        Case{"LANGUAGE is honoured under C.UTF-8", {{"LANGUAGE", "de"}, {"LANG", "C.UTF-8"}}, {"de", "de", "de"}},
        Case{"empty LANGUAGE entries are skipped", {{"LANGUAGE", "::ar:"}, {"LANG", "en_US.UTF-8"}}, {"ar", "ar", "ar"}},
        Case{"a BCP 47 tag in LANGUAGE", {{"LANGUAGE", "de-CH"}, {"LANG", "en_US.UTF-8"}}, {"de", "de-CH", "de"}},
        // Whatever the environment holds, no tag carries more than letters, digits and one hyphen.
        Case{"garbage in LANGUAGE is passed over",
             {{"LANGUAGE", "../../etc:de_DE';alert(1)//:x:es"}, {"LANG", "en_US.UTF-8"}},
             {"es", "es", "es"}},
        Case{"garbage locale", {{"LANG", "d\xc3\xa9_DE"}}, {"", "en", kLeave}},
        Case{"an over-long region", {{"LANG", "de_DEU"}}, {"", "en", kLeave}}));

// A catalog that is not shipped is never chosen, whatever the user's locale names.
TEST(ResolveUiLanguage, OnlyShippedCatalogs) {
  const std::vector<std::string> only_german = {"de"};
  // The same locales choose pt_BR and zh_CN in the table; here neither is in the list, so the
  // result is untranslated English.
  EXPECT_EQ(resolve_ui_language({{"LANG", "pt_BR.UTF-8"}}, only_german), (UiLanguage{"", "en", std::nullopt}));
  EXPECT_EQ(resolve_ui_language({{"LANG", "zh_CN.UTF-8"}}, only_german), (UiLanguage{"", "en", std::nullopt}));
  // fr is passed over although both variables name it, and the next entry, de, is taken.
  EXPECT_EQ(resolve_ui_language({{"LANGUAGE", "fr:de"}, {"LANG", "fr_FR.UTF-8"}}, only_german),
            (UiLanguage{"de", "de", "de"}));
}

}  // namespace
}  // namespace hoonk
