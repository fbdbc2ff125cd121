#include "base/translate.h"

#include <libintl.h>

namespace hoonk {

namespace {
constexpr const char* kDomain = "hoonk";
}

std::string tr(const char* msgid) { return dgettext(kDomain, msgid); }

std::string tr_plural(const char* singular, const char* plural, unsigned long n) {
  return dngettext(kDomain, singular, plural, n);
}

}  // namespace hoonk
