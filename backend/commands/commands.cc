#include "commands/commands.h"

#include "base/quote.h"
#include "commands/idle_seconds.h"

namespace hoonk {

namespace {

constexpr std::string_view kDefaultSound = "hoooonk.mp3";

Reply null_reply() { return Reply(json(nullptr)); }

Reply show_main_window(CommandEnv& env) {
  env.window.show_restore_focus();
  return null_reply();
}

Reply get_idle_time(CommandEnv& env) {
  auto idle = env.idle.idle_time();
  // A failure stays a failure (it reads 0); the rule only ever shortens a real reading.
  if (idle && env.presence) idle = apply_presence(idle.value(), *env.presence, std::chrono::steady_clock::now());
  return Reply(json(whole_idle_seconds(idle)));
}

Reply play_sound(const json& args, CommandEnv& env) {
  std::string name(kDefaultSound);
  if (auto it = args.find("name"); it != args.end() && !it->is_null()) {
    if (!it->is_string())
      return make_error(invalid_argument("play_sound", "name",
                                         std::string("invalid type: ") + it->type_name() + ", expected a string"));
    name = it->get<std::string>();
  }
  env.console.out("Request to play sound: " + name);

  // The existence tests happen here, before the lock.
  auto path = env.resolver.resolve(name);
  if (!path) return forward_error(path);
  env.console.out("🎯 SUCCESS: Resolved path to: " + quoted_path(path.value()));

  if (auto sent = env.audio.send(Play{std::move(path).value()}); !sent) return forward_error(sent);
  return null_reply();
}

Reply stop_sound(CommandEnv& env) {
  if (auto sent = env.audio.send(Stop{}); !sent) return forward_error(sent);
  return null_reply();
}

}  // namespace

std::optional<Reply> run_command(std::string_view cmd, const json& args, CommandEnv& env) {
  if (cmd == "show_main_window") return show_main_window(env);
  if (cmd == "get_idle_time") return get_idle_time(env);
  if (cmd == "play_sound") return play_sound(args, env);
  if (cmd == "stop_sound") return stop_sound(env);
  return std::nullopt;
}

}  // namespace hoonk
