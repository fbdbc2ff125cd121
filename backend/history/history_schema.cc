#include "history/history_schema.h"

#include <string>

namespace hoonk {

const std::vector<std::string_view>& migration_steps() {
  // Days are local day numbers (history/local_day.h) worked out when a row is written, so that reading a
  // week is an index range. A stretch keeps the first and last day it covers.
  static const std::vector<std::string_view> steps = {
      R"sql(
        CREATE TABLE stretches (
          id INTEGER PRIMARY KEY,
          state TEXT NOT NULL,
          start_ms INTEGER NOT NULL,
          end_ms INTEGER NOT NULL,
          utc_offset INTEGER NOT NULL,
          first_day INTEGER NOT NULL,
          last_day INTEGER NOT NULL
        );
        CREATE INDEX stretches_by_first_day ON stretches (first_day, start_ms);
        CREATE TABLE nags (
          id INTEGER PRIMARY KEY,
          at_ms INTEGER NOT NULL,
          utc_offset INTEGER NOT NULL,
          day INTEGER NOT NULL
        );
        CREATE INDEX nags_by_day ON nags (day, at_ms);
        CREATE TABLE focus (
          minute_ms INTEGER PRIMARY KEY,
          utc_offset INTEGER NOT NULL,
          day INTEGER NOT NULL,
          seconds INTEGER NOT NULL
        );
        CREATE INDEX focus_by_day ON focus (day, seconds);
      )sql",
      // Why the user counted as present without input (history_entry.h's kPresentReasons). Present
      // stretches of version 1 keep none: that history never said.
      R"sql(
        ALTER TABLE stretches ADD COLUMN reason TEXT;
      )sql",
  };
  return steps;
}

Result<std::int64_t> migrate(sqlite::Database& db, std::int64_t target) {
  auto version = db.query_int("PRAGMA user_version");
  if (!version) return forward_error(version);
  if (version.value() >= target) return version.value();

  auto transaction = sqlite::Transaction::begin(db, sqlite::Transaction::Kind::Immediate);
  if (!transaction) return forward_error(transaction);
  // Another program may have migrated between the first look and the lock.
  version = db.query_int("PRAGMA user_version");
  if (!version) return forward_error(version);
  const auto& steps = migration_steps();
  for (std::int64_t v = version.value(); v < target && v < static_cast<std::int64_t>(steps.size()); ++v) {
    if (auto done = db.exec(steps[static_cast<std::size_t>(v)]); !done)
      return make_error("cannot bring the history from version " + std::to_string(v) + " to " +
                        std::to_string(v + 1) + ": " + done.error());
  }
  const std::int64_t reached = std::max(version.value(), std::min<std::int64_t>(target, steps.size()));
  if (auto set = db.exec("PRAGMA user_version = " + std::to_string(reached)); !set) return forward_error(set);
  if (auto committed = transaction.value().commit(); !committed) return forward_error(committed);
  return reached;
}

}  // namespace hoonk
