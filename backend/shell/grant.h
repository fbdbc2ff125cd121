// Which service operations a page may call: a fixed table compiled into the executable. GUI-free, immutable,
// callable from any thread.
#pragma once

#include <span>
#include <string_view>

#include "shell/invoke.h"

namespace hoonk {

struct GrantEntry {
  std::string_view command;        // "plugin:" + service + "|" + operation
  std::string_view window_pattern;  // a window label, or "*" for any
};

class Grant {
 public:
  // `entries` must be sorted by command and outlive the grant.
  explicit Grant(std::span<const GrantEntry> entries) : m_entries(entries) {}

  // Whether the call may go on. Service operations only: the back end's own commands are not checked.
  bool allows(std::string_view command, const InvokeSource& source) const;
  std::span<const GrantEntry> entries() const { return m_entries; }

 private:
  std::span<const GrantEntry> m_entries;
};

inline constexpr std::string_view kServicePrefix = "plugin:";

}  // namespace hoonk
