// The rule by which get_idle_time turns a query into the number the page sees: whole seconds, fraction
// dropped, and a failed query reads as 0 (the page takes 0 as "input a moment ago", so a broken source
// never sounds the alarm). Pure; callable from any thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "base/result.h"

namespace hoonk {

inline std::uint64_t whole_idle_seconds(const Result<std::chrono::nanoseconds>& idle) {
  // A negative duration cannot come from a sane source; treat it like a failure rather than let it wrap
  // into an enormous unsigned number that would look like hours of absence.
  if (!idle.ok() || idle.value().count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::floor<std::chrono::seconds>(idle.value()).count());
}

}  // namespace hoonk
