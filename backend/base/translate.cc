#include "base/translate.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>

namespace hoonk {

namespace {
constexpr const char* kDomain = "hoonk";
}

std::string tr(const char* msgid) { return dgettext(kDomain, msgid); }

std::string tr_plural(const char* singular, const char* plural, unsigned long n) {
  return dngettext(kDomain, singular, plural, n);
}

void use_ui_language(const UiLanguage& language, const std::filesystem::path& catalog_dir) {
  // Not LC_ALL: LC_NUMERIC would turn 1.5 into "1,5" in every printf and strtod of the process.
  std::setlocale(LC_CTYPE, "");
  // Times of day on the user's clock and weekdays in the user's language, as the page writes them.
  std::setlocale(LC_TIME, "");
  // gettext reads no catalog at all under the C locale; a user's locale that is not installed would leave
  // the page in the user's language and the tray in English. C.UTF-8 is always there, and under it gettext
  // follows LANGUAGE.
  if (!std::setlocale(LC_MESSAGES, "") && !language.catalog.empty()) std::setlocale(LC_MESSAGES, "C.UTF-8");
  if (language.gettext_languages) setenv("LANGUAGE", language.gettext_languages->c_str(), 1);
  if (!catalog_dir.empty()) bindtextdomain(kDomain, catalog_dir.c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
}

}  // namespace hoonk
