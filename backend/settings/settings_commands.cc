/*
 * Answers the page's two settings commands from a SettingsStore. A load is answered on the spot,
 * from what the store holds in memory and the problems its last load noted. A save hands the
 * page's object to the store, and the reply comes from the callback given with it, built from what
 * was kept and what was refused.
 */
#include "settings/settings_commands.h"

#include <memory>

namespace hoonk {

namespace {

// A timed pause whose end has passed is no pause: the page is told none.
Settings without_expired_pause(Settings settings, std::chrono::system_clock::time_point now) {
  const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // An end equal to now has passed too: with an end of 1000, a now of 999 keeps it and 1000 clears
  // it. Only this copy changes, not the store's.
  if (settings.paused_until && *settings.paused_until <= now_ms) settings.paused_until.reset();
  return settings;
}

json refused_json(const std::vector<Refusal>& refused) {
  json list = json::array();
  for (const Refusal& r : refused) list.push_back({{"key", r.key}, {"reason", r.reason}});
  return list;
}

}  // namespace

bool run_settings_command(std::string_view cmd, const json& args, SettingsStore& store, StartMode start,
                          Responder& responder, std::chrono::system_clock::time_point now) {
  if (cmd == "load_settings") {
    // What a hand-edited file held that was not taken: the page names each setting to the user.
    json problems = json::array();
    for (const Refusal& p : store.load_problems())
      problems.push_back({{"key", p.key.empty() ? json(nullptr) : json(p.key)}, {"reason", p.reason}});
    responder.resolve(json{{"settings", settings_to_page_json(without_expired_pause(store.current(), now))},
                           {"startMinimized", start == StartMode::Minimized},
                           {"problems", std::move(problems)}});
    return true;
  }
  if (cmd != "save_settings") return false;
  auto it = args.find("settings");
  if (it == args.end()) {
    responder.reject(invalid_argument(cmd, "settings", "missing"));
    return true;
  }
  if (!it->is_object()) {
    responder.reject(invalid_argument(
        cmd, "settings", std::string("invalid type: ") + it->type_name() + ", expected an object"));
    return true;
  }
  // The reply may come after this function has returned, so the responder moves into shared
  // ownership that the callback keeps alive; the caller's is spent from here on.
  auto answer = std::make_shared<Responder>(std::move(responder));
  store.save(*it, [answer](const Result<SettingsStore::Saved>& saved) {
    if (!saved) return answer->reject(saved.error());
    json reply = settings_to_page_json(saved.value().settings);
    reply["refused"] = refused_json(saved.value().refused);
    answer->resolve(std::move(reply));
  });
  return true;
}

}  // namespace hoonk
