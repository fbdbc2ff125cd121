#include "settings/settings_commands.h"

namespace hoonk {

std::optional<Reply> run_settings_command(std::string_view cmd, const json& args, SettingsStore& store,
                                          StartMode start) {
  if (cmd == "load_settings")
    return Reply(json{{"settings", settings_to_page_json(store.current())},
                      {"startMinimized", start == StartMode::Minimized}});
  if (cmd == "save_settings") {
    auto it = args.find("settings");
    if (it == args.end()) return Reply(make_error(invalid_argument(cmd, "settings", "missing")));
    if (!it->is_object())
      return Reply(make_error(invalid_argument(
          cmd, "settings", std::string("invalid type: ") + it->type_name() + ", expected an object")));
    auto saved = store.save(*it);
    if (!saved) return Reply(forward_error(saved));
    return Reply(settings_to_page_json(saved.value()));
  }
  return std::nullopt;
}

}  // namespace hoonk
