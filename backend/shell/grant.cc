/*
 * Looks a command up by binary search in the sorted table, after refusing pages that are not
 * local.
 */
#include "shell/grant.h"

#include <algorithm>

namespace hoonk {

bool Grant::allows(std::string_view command, const InvokeSource& source) const {
  if (source.origin != PageOrigin::Local) return false;
  auto it = std::lower_bound(m_entries.begin(), m_entries.end(), command,
                             [](const GrantEntry& e, std::string_view c) { return e.command < c; });
  // lower_bound stops at the first entry not below `command`, which may be another command.
  if (it == m_entries.end() || it->command != command) return false;
  return it->window_pattern == "*" || it->window_pattern == source.window_label;
}

}  // namespace hoonk
