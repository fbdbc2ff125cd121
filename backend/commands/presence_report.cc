/*
 * Turns a presence report into the JSON object the page receives. Each reason's enum kind becomes
 * a fixed word, and texts the desktop did not give are left out rather than sent empty.
 */
#include "commands/presence_report.h"

namespace hoonk {

namespace {

// Has no default branch, so a compiler can warn when a new kind lacks its word; a value outside
// the enum falls through to "fullscreen".
const char* kind_name(PresenceKind kind) {
  switch (kind) {
    case PresenceKind::Call:
      return "call";
    case PresenceKind::Inhibitor:
      return "inhibitor";
    case PresenceKind::FullScreen:
      return "fullscreen";
    case PresenceKind::Locked:
      return "locked";
    case PresenceKind::DoNotDisturb:
      return "dnd";
  }
  return "fullscreen";
}

}  // namespace

json presence_json(const PresenceReport& report) {
  // Made an array at once, so a report without reasons gives [] and not null; the same holds for
  // the seen list below.
  json reasons = json::array();
  for (const auto& reason : report.reasons) {
    json entry = {{"kind", kind_name(reason.kind)}};
    if (!reason.app_id.empty()) entry["appId"] = reason.app_id;
    if (!reason.app_name.empty()) entry["appName"] = reason.app_name;
    if (!reason.detail.empty()) entry["detail"] = reason.detail;
    reasons.push_back(std::move(entry));
  }
  json seen = json::array();
  // Unlike a reason, a seen application carries both keys even if its name is empty.
  for (const auto& app : report.seen) seen.push_back({{"id", app.id}, {"name", app.name}});
  return {{"quiet", report.quiet},
          {"reasons", std::move(reasons)},
          {"seen", std::move(seen)},
          {"idleHiddenByInhibitors", report.idle_hidden_by_inhibitors}};
}

}  // namespace hoonk
