// The back end's user-visible texts (tray menu labels, dialog titles and filters, notifications) through GNU
// gettext's catalog of the "hoonk" domain. Console lines never go through here: they stay English in every
// locale, for the scripts and tests that read them. Callable from any thread.
#pragma once

#include <string>

namespace hoonk {

// The translation of `msgid` in the user's language, else `msgid` itself (xgettext keyword: tr).
std::string tr(const char* msgid);

// The plural form for `n` (xgettext keyword: tr_plural:1,2).
std::string tr_plural(const char* singular, const char* plural, unsigned long n);

}  // namespace hoonk
