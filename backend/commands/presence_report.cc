#include "commands/presence_report.h"

#include <algorithm>
#include <cctype>

namespace hoonk {

namespace {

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

// "Playing video" -> "playing video": an inhibitor's reason read on after "Firefox is".
bool reads_as_activity(const std::string& detail) {
  auto space = detail.find(' ');
  std::string first = detail.substr(0, space);
  return first.size() > 4 && first.ends_with("ing");
}

std::string lower_first(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

std::string phrase_for(const PresenceReason& reason) {
  const std::string& name = reason.app_name.empty() ? reason.app_id : reason.app_name;
  switch (reason.kind) {
    case PresenceKind::Call:
      return name.empty() ? "in a call" : "in a call (" + name + ")";
    case PresenceKind::Inhibitor:
      if (name.empty()) return "an application keeps the screen awake";
      if (reads_as_activity(reason.detail)) return name + " is " + lower_first(reason.detail);
      if (!reason.detail.empty()) return name + " keeps the screen awake (" + reason.detail + ")";
      return name + " keeps the screen awake";
    case PresenceKind::FullScreen:
      return name.empty() ? "a full-screen window" : "a full-screen window (" + name + ")";
    case PresenceKind::Locked:
      return "the screen is locked";
    case PresenceKind::DoNotDisturb:
      return "Do Not Disturb";
  }
  return "";
}

}  // namespace

json presence_json(const PresenceReport& report) {
  json reasons = json::array();
  for (const auto& reason : report.reasons) {
    json entry = {{"kind", kind_name(reason.kind)}};
    if (!reason.app_id.empty()) entry["appId"] = reason.app_id;
    if (!reason.app_name.empty()) entry["appName"] = reason.app_name;
    if (!reason.detail.empty()) entry["detail"] = reason.detail;
    reasons.push_back(std::move(entry));
  }
  json seen = json::array();
  for (const auto& app : report.seen) seen.push_back({{"id", app.id}, {"name", app.name}});
  return {{"quiet", report.quiet},
          {"reasons", std::move(reasons)},
          {"seen", std::move(seen)},
          {"idleHiddenByInhibitors", report.idle_hidden_by_inhibitors}};
}

std::string quiet_reason_phrase(const PresenceReport& report) {
  if (!report.quiet || report.reasons.empty()) return "";
  // The reason that says most: a lock over everything, a named application over an anonymous window.
  auto rank = [](const PresenceReason& r) {
    switch (r.kind) {
      case PresenceKind::Locked: return 0;
      case PresenceKind::Call: return 1;
      case PresenceKind::Inhibitor: return r.app_name.empty() && r.app_id.empty() ? 3 : 2;
      case PresenceKind::FullScreen: return 4;
      case PresenceKind::DoNotDisturb: return 5;
    }
    return 6;
  };
  return phrase_for(*std::min_element(report.reasons.begin(), report.reasons.end(),
                                    [&](const auto& a, const auto& b) { return rank(a) < rank(b); }));
}

}  // namespace hoonk
