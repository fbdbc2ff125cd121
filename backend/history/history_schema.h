// The history's tables and the steps that bring a database of any earlier version to this one. The version
// lives in PRAGMA user_version: 0 is a new, empty file. Worker thread (whoever holds the Database).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "history/sqlite.h"

namespace hoonk {

// The version this program writes.
inline constexpr std::int64_t kHistoryVersion = 2;

// The SQL of each step: migration_steps()[v] takes version v to v + 1.
const std::vector<std::string_view>& migration_steps();

// Brings `db` from its version to `target` (kHistoryVersion outside tests) in one transaction that holds the
// write lock from the version check on, so two programs starting on one file migrate it once. A database of
// a later version is left alone; the result is the version found then.
Result<std::int64_t> migrate(sqlite::Database& db, std::int64_t target = kHistoryVersion);

}  // namespace hoonk
