#include "settings/settings_commands.h"

namespace hoonk {

namespace {

// A timed pause whose end has passed is no pause: the page is told none.
Settings without_expired_pause(Settings settings, std::chrono::system_clock::time_point now) {
  const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  if (settings.paused_until && *settings.paused_until <= now_ms) settings.paused_until.reset();
  return settings;
}

}  // namespace

std::optional<Reply> run_settings_command(std::string_view cmd, const json& args, SettingsStore& store,
                                          StartMode start, std::chrono::system_clock::time_point now) {
  if (cmd == "load_settings")
    return Reply(json{{"settings", settings_to_page_json(without_expired_pause(store.current(), now))},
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
