// The languages the application ships, by their gettext names: those of po/LINGUAS, read at build time,
// and the pseudo-locale en_XA, whose longer, accented texts try the page's layout (it has no catalog of the
// back end's: the back end stays English there). Any thread.
#pragma once

#include <span>
#include <string>

namespace hoonk {

std::span<const std::string> shipped_catalogs();

}  // namespace hoonk
