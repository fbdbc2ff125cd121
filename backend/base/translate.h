// The back end's user-visible texts (tray menu labels, dialog titles and filters, notifications) through GNU
// gettext's catalog of the "hoonk" domain. Console lines never go through here: they stay English in every
// locale, for the scripts and tests that read them. Callable from any thread, once use_ui_language() ran.
#pragma once

#include <filesystem>
#include <string>

#include "base/language.h"

namespace hoonk {

// The translation of `msgid` in the user's language, else `msgid` itself (xgettext keyword: tr).
std::string tr(const char* msgid);

// The plural form for `n` (xgettext keyword: tr_plural:1,2).
std::string tr_plural(const char* singular, const char* plural, unsigned long n);

// Sets the process up to speak `language`: of the locale, only the character set, the language of messages
// and the way times of day are written come from the environment (numbers printed or parsed never change
// with it); LANGUAGE says what
// `language` asks, so that gettext (and GTK's own texts) agree with the choice; the catalog is read from
// `catalog_dir`/<name>/LC_MESSAGES/hoonk.mo (the system's folder when `catalog_dir` is empty), in UTF-8.
// A catalog is read even where the user's locale is not installed. Call it once, before any other thread
// exists: it changes the environment and the locale.
void use_ui_language(const UiLanguage& language, const std::filesystem::path& catalog_dir);

}  // namespace hoonk
