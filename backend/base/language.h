// The language the application speaks, decided once at start from the environment the way GNU gettext reads
// it, and handed to both halves: the back end's catalog and the page's. GUI-free; any thread.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>

namespace hoonk {

using Environment = std::map<std::string, std::string, std::less<>>;

struct UiLanguage {
  // The catalog the texts come from, by its gettext name ("de", "pt_BR", "en_XA"); empty: English, the texts
  // as the program writes them.
  std::string catalog;
  // The page's language as a BCP 47 tag: the user's own locale where it chose the catalog, region kept
  // ("de-AT", "pt-BR", "ar-EG"), or the user's English ("en-GB"), "en-u-hc-h23" (English on the 24-hour clock)
  // under the C locale, or "en".
  std::string tag;
  // What LANGUAGE must say so that gettext itself picks `catalog` in this process and GTK's own texts follow
  // the same choice; nothing: leave LANGUAGE as it is (gettext already agrees, or ignores it).
  std::optional<std::string> gettext_languages;

  bool operator==(const UiLanguage&) const = default;
};

// LANGUAGE (a colon-separated list, ignored when the locale is C or POSIX), then the locale of messages (the
// first set of LC_ALL, LC_MESSAGES, LANG; C when none is): the first entry that names one of `catalogs`
// wins, English when an English entry or C comes first or none does. An entry names a catalog exactly
// (pt_BR), by its language (de_AT -> de), or as a variant we count as that catalog: any Portuguese is pt_BR,
// Chinese of China or Singapore (or plain "zh") is zh_CN; Chinese of Taiwan or Hong Kong is not zh_CN.
UiLanguage resolve_ui_language(const Environment& env, std::span<const std::string> catalogs);

}  // namespace hoonk
