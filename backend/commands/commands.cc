#include "commands/commands.h"

#include <cmath>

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

// With {held: true}: {idle, heldInputIdle}, where heldInputIdle is the input idle time in whole seconds while
// presence holds `idle` at 0 (so that the history counts only seconds with input as focus), null otherwise.
Reply get_idle_time(const json& args, CommandEnv& env) {
  auto raw = env.idle.idle_time();
  auto idle = raw;
  // A failure stays a failure (it reads 0); the rule only ever shortens a real reading.
  if (idle && env.presence)
    idle = apply_presence(idle.value(), *env.presence, std::chrono::steady_clock::now());
  const auto seconds = whole_idle_seconds(idle);
  auto held = args.find("held");
  if (held == args.end() || !held->is_boolean() || !held->get<bool>()) return Reply(json(seconds));
  json held_input = nullptr;
  if (raw && env.presence)
    if (auto input = held_input_idle(raw.value(), *env.presence)) held_input = whole_idle_seconds(*input);
  return Reply(json{{"idle", seconds}, {"heldInputIdle", held_input}});
}

// The longest rise from silence a sound may be given.
constexpr int kMaxFadeInMs = 60'000;

// A number from `low` to `high`, rounded to a whole one; none when the argument is absent or null.
Result<std::optional<int>> number_argument(std::string_view cmd, const json& args, std::string_view arg,
                                           int low, int high) {
  auto it = args.find(arg);
  if (it == args.end() || it->is_null()) return std::optional<int>();
  if (!it->is_number())
    return make_error(
        invalid_argument(cmd, arg, std::string("invalid type: ") + it->type_name() + ", expected a number"));
  const double value = it->get<double>();
  if (!(value >= low && value <= high))
    return make_error(invalid_argument(
        cmd, arg, it->dump() + " is not from " + std::to_string(low) + " to " + std::to_string(high)));
  return std::optional<int>(static_cast<int>(std::lround(value)));
}

Reply play_sound(const json& args, CommandEnv& env) {
  std::string name(kDefaultSound);
  if (auto it = args.find("name"); it != args.end() && !it->is_null()) {
    if (!it->is_string())
      return make_error(invalid_argument(
          "play_sound", "name", std::string("invalid type: ") + it->type_name() + ", expected a string"));
    name = it->get<std::string>();
  }
  auto volume = number_argument("play_sound", args, "volume", 0, kFullVolume);
  if (!volume) return forward_error(volume);
  auto fade_in = number_argument("play_sound", args, "fadeInMs", 0, kMaxFadeInMs);
  if (!fade_in) return forward_error(fade_in);
  PlayKind kind = PlayKind::Preview;
  if (auto it = args.find("alarm"); it != args.end() && !it->is_null()) {
    if (!it->is_boolean())
      return make_error(invalid_argument(
          "play_sound", "alarm", std::string("invalid type: ") + it->type_name() + ", expected a boolean"));
    if (it->get<bool>()) kind = PlayKind::Alarm;
  }
  env.console.out("Request to play sound: " + name);
  const std::uint64_t id = env.plays ? env.plays->play_sent(kind) : 0;

  // The existence tests happen here, before the lock.
  auto path = env.resolver.resolve(name);
  if (!path) {
    // A sound that cannot be found is one that cannot be heard: said like the worker's own failures.
    if (env.plays)
      env.plays->play_result(PlayResult{id, kind, PlayResult::Failure::CannotOpen, path.error()});
    return forward_error(path);
  }
  env.console.out("🎯 SUCCESS: Resolved path to: " + quoted_path(path.value()));

  Play play{std::move(path).value(), volume.value(), std::chrono::milliseconds(fade_in.value().value_or(0)),
            kind, id};
  if (auto sent = env.audio.send(std::move(play)); !sent) return forward_error(sent);
  return null_reply();
}

Reply set_sound_volume(const json& args, CommandEnv& env) {
  auto volume = number_argument("set_sound_volume", args, "volume", 0, kFullVolume);
  if (!volume) return forward_error(volume);
  if (!volume.value()) return make_error(invalid_argument("set_sound_volume", "volume", "missing"));
  if (auto sent = env.audio.send(SetVolume{*volume.value()}); !sent) return forward_error(sent);
  return null_reply();
}

Reply stop_sound(CommandEnv& env) {
  if (env.plays) env.plays->sound_stopped();
  if (auto sent = env.audio.send(Stop{}); !sent) return forward_error(sent);
  return null_reply();
}

}  // namespace

std::optional<Reply> run_command(std::string_view cmd, const json& args, CommandEnv& env) {
  if (cmd == "show_main_window") return show_main_window(env);
  if (cmd == "get_idle_time") return get_idle_time(args, env);
  if (cmd == "play_sound") return play_sound(args, env);
  if (cmd == "stop_sound") return stop_sound(env);
  if (cmd == "set_sound_volume") return set_sound_volume(args, env);
  return std::nullopt;
}

}  // namespace hoonk
