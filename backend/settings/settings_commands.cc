#include "settings/settings_commands.h"

#include <memory>

namespace hoonk {

namespace {

json refused_json(const std::vector<Refusal>& refused) {
  json list = json::array();
  for (const Refusal& r : refused) list.push_back({{"key", r.key}, {"reason", r.reason}});
  return list;
}

}  // namespace

bool run_settings_command(std::string_view cmd, const json& args, SettingsStore& store, StartMode start,
                          Responder& responder) {
  if (cmd == "load_settings") {
    responder.resolve(json{{"settings", settings_to_page_json(store.current())},
                           {"startMinimized", start == StartMode::Minimized}});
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
