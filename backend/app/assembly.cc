#include "app/assembly.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/services.h"
#include "app/tray.h"
#include "app/window_events.h"
#include "audio/audio_state.h"
#include "audio/audio_worker.h"
#include "audio/channel.h"
#include "audio/sdl_output.h"
#include "audio/sound_resolver.h"
#include "base/console.h"
#include "commands/commands.h"
#include "commands/idle_chain.h"
#include "commands/idle_platform.h"
#include "config/app_config.h"
#include "config/assets.h"
#include "config/grant_table.h"
#include "shell/builder.h"
#include "shell/paths.h"
#include "shell/resource_dir.h"

namespace hoonk {

namespace {

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "Hoonk: %s\n", message.c_str());
  std::fflush(nullptr);
  std::exit(1);
}

std::optional<std::string> read_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// Built-in sounds: installed beside the program's data (<prefix>/share/hoonk), or, for a build run from its
// build folder, beside the executable.
ResolverPaths sound_paths() {
  ResolverPaths paths;
  if (auto exe = current_executable()) {
    paths.exe_dir = exe->parent_path();
    paths.resource_dir = resource_dir_for(*exe);
  }
  return paths;
}

// The setup step: the audio worker first, then the tray. Runs once on the main thread when the window exists.
SetupStep make_setup_app(Receiver<AudioCommand> receiver, std::shared_ptr<Console> console) {
  auto rx = std::make_shared<Receiver<AudioCommand>>(std::move(receiver));
  return [rx, console](App& app) -> Result<void> {
    if (auto spawned = spawn_audio_worker(std::move(*rx), &open_sdl_output, console); !spawned)
      fatal(spawned.error());
    auto tray = build_tray(app, console);
    if (!tray) return make_error(tray.error());
    return {};
  };
}

}  // namespace

int run() {
  auto console = std::make_shared<StdConsole>();

  auto [sender, receiver] = make_channel<AudioCommand>();
  auto audio = std::make_shared<AudioState>(std::move(sender));
  std::shared_ptr<IdleSource> idle = choose_idle_source(platform_idle_sources(), *console);
  auto resolver = std::make_shared<SoundResolver>(sound_paths(), &read_env, console);

  Builder builder;
  builder.manage(audio);
  add_services(builder);
  builder.setup(make_setup_app(std::move(receiver), console));
  builder.on_window_event(
      [console](Window& window, WindowEvent& event) { handle_window_event(window, event, *console); });
  builder.page_idle_source(std::string(idle->name()));
  builder.invoke_handler([idle, resolver, console](CallContext& call, const InvokeRequest& request) {
    CommandEnv env{call.window, *call.app.state().get<AudioState>(), *idle, *resolver, *console};
    return run_command(request.cmd, request.args, env);
  });

  Context context{app_config(), &built_in_assets(), &page_grant()};
  auto app = builder.build(std::move(context), create_platform());
  if (!app) fatal("error while running the application: " + app.error());
  auto status = app.value()->run();
  if (!status) fatal("error while running the application: " + status.error());
  // Nothing runs at exit: the audio worker is neither stopped nor joined, and the application is not torn down
  // under it.
  std::fflush(nullptr);
  std::exit(status.value());
}

}  // namespace hoonk
