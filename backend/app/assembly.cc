#include "app/assembly.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>

#include "app/services.h"
#include "app/sound_outcomes.h"
#include "app/tray.h"
#include "app/window_events.h"
#include "audio/audio_state.h"
#include "audio/audio_worker.h"
#include "audio/channel.h"
#include "audio/sdl_output.h"
#include "audio/sound_resolver.h"
#include "base/console.h"
#include "base/translate.h"
#include "commands/commands.h"
#include "commands/idle_chain.h"
#include "commands/idle_platform.h"
#include "commands/page_idle_platform.h"
#include "commands/presence_monitor.h"
#include "commands/idle_seconds.h"
#include "commands/presence_platform.h"
#include "commands/presence_report.h"
#include "config/app_config.h"
#include "config/assets.h"
#include "config/catalogs.h"
#include "config/grant_table.h"
#include "history/history.h"
#include "history/history_commands.h"
#include "remote/instance_control.h"
#include "settings/settings_store.h"
#include "shell/builder.h"
#include "shell/platform.h"

namespace hoonk {

namespace {

// How long the way out waits for the audio worker to stop its sound and give the output back.
constexpr std::chrono::milliseconds kAudioEndWait{1000};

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

// Built-in sounds: in the platform's resource folder, else beside the executable.
ResolverPaths sound_paths(Platform& platform, const std::string& identifier) {
  ResolverPaths paths;
  if (auto exe = platform.executable_path()) paths.exe_dir = exe.value().parent_path();
  if (auto resources = platform.base_directory(BaseDirectory::Resource, identifier))
    paths.resource_dir = resources.value();
  return paths;
}

// The setup step: the audio worker first (kept in `worker`; what became of each sound reaches `outcomes` on
// the main thread), then the page's presence, then the tray, kept in `tray` for the window's close. Runs once
// on the main thread when the window exists.
SetupStep make_setup_app(Receiver<AudioCommand> receiver, std::shared_ptr<Console> console,
                         std::shared_ptr<PresenceMonitor> presence, std::shared_ptr<TrayState> tray_state,
                         std::shared_ptr<TrayIcon*> tray, std::shared_ptr<SoundOutcomes> outcomes,
                         std::shared_ptr<std::optional<AudioWorker>> worker) {
  auto rx = std::make_shared<Receiver<AudioCommand>>(std::move(receiver));
  return [rx, console, presence, tray_state, tray, outcomes, worker](App& app) -> Result<void> {
    outcomes->attach(app);
    PlayResultHandler on_result = [platform = &app.platform(), outcomes](PlayResult result) {
      platform->dispatch([outcomes, result = std::move(result)] { outcomes->play_result(result); });
    };
    auto spawned = spawn_audio_worker(std::move(*rx), &open_sdl_output, console, std::move(on_result));
    if (!spawned) return forward_error(spawned);
    worker->emplace(std::move(spawned).value());
    // Where the page reads the idle time in its own process, that process applies the same presence rule: it
    // hears of the state now, before it starts, and of every change.
    if (Window* window = app.get_window(kMainWindowLabel)) {
      window->send_to_page_process(kPagePresenceMessage, page_idle_presence(presence->state()));
      presence->on_change([window](const PresenceState& state) {
        window->send_to_page_process(kPagePresenceMessage, page_idle_presence(state));
      });
      // Why Hoonk is quiet, on change only; a page that (re)loads asks with get_presence.
      presence->on_report(
          [window](const PresenceReport& report) { window->send_to_page(kPresenceMessage, presence_json(report)); });
    }
    auto built = build_tray(app, console);
    if (!built) return forward_error(built);
    *tray = built.value();
    tray_state->attach(**tray);
    return {};
  };
}

// The settings file, <the user's configuration folder>/hoonk/settings.json.
std::filesystem::path settings_file(Platform& platform) {
  auto folder = platform.base_directory(BaseDirectory::AppConfig, "hoonk");
  if (!folder) fatal("cannot find the configuration folder: " + folder.error());
  return folder.value() / "settings.json";
}

// The history database, <the user's data folder>/hoonk/history.sqlite3; empty where there is no such folder
// (the history then says it is not kept).
std::filesystem::path history_file(Platform& platform) {
  auto folder = platform.base_directory(BaseDirectory::AppData, "hoonk");
  return folder ? folder.value() / "history.sqlite3" : std::filesystem::path();
}

// Claims the session's one instance, first of all: a later start hands over and ends here, having made no
// window and said nothing but its one line; so does one whose handover the running instance did not answer,
// with a failure status. `app` is filled in once the application exists; a handover is only
// answered inside the event loop, which comes later still.
// Whether this process is the session's one instance (rather than alone, where the session cannot tell).
bool claim_instance(Platform& platform, StartMode start, std::shared_ptr<App*> app, Console& console) {
  const Handover handover = start == StartMode::Minimized ? Handover::Quiet : Handover::Show;
  auto role = platform.claim_instance(app_config().identifier, handover, [app, &console] {
    console.out("Another start handed over: showing the window");
    if (!*app) return;
    if (Window* window = (*app)->get_window(kMainWindowLabel)) window->show_restore_focus();
    // The note that said how to get the window back has done its work.
    (*app)->platform().withdraw_notification(kWindowHiddenNotification);
  });
  if (!role) {
    console.err("Cannot tell whether Hoonk already runs (" + role.error() + "); starting anyway");
    return false;
  }
  if (role.value() == InstanceRole::Unanswered) {
    console.err("Hoonk is already running but did not answer; not starting a second one");
    std::fflush(nullptr);
    std::exit(1);
  }
  if (role.value() != InstanceRole::Secondary) return role.value() == InstanceRole::Primary;
  console.out(handover == Handover::Show ? "Hoonk is already running: showed its window"
                                         : "Hoonk is already running");
  std::fflush(nullptr);
  std::exit(0);
}

// What other programs of the session (the command line, scripts, status bars) see of this instance and may
// ask of it. The page decides what Hoonk is doing (its set_state, as the tray hears it); the settings give the
// threshold until it has spoken.
std::shared_ptr<InstanceControl> make_instance_control(std::shared_ptr<App*> app, std::shared_ptr<IdleSource> idle,
                                                       std::shared_ptr<PresenceMonitor> presence,
                                                       std::shared_ptr<SettingsStore> settings,
                                                       TrayState& tray_state) {
  auto window = [app]() -> Window* { return *app ? (*app)->get_window(kMainWindowLabel) : nullptr; };
  InstanceControl::Actions actions{
      .tell_page = [window](const std::string& name,
                            const json& payload) { if (Window* main = window()) main->send_to_page(name, payload); },
      .idle_seconds =
          [idle, presence] {
            auto read = idle->idle_time();
            if (read) read = apply_presence(read.value(), presence->state(), std::chrono::steady_clock::now());
            return whole_idle_seconds(read);
          },
      .show = [window] { if (Window* main = window()) main->show_restore_focus(); },
      .quit = [app] { if (*app) (*app)->exit(0); },
  };
  auto control = std::make_shared<InstanceControl>(
      std::move(actions), ControlState{.threshold = settings->current().idle_threshold});
  settings->on_change([control](const Settings& current) { control->set_threshold(current.idle_threshold); });
  tray_state.on_report([control](const ControlState& state) { control->set_page_state(state); });
  return control;
}

// The page sends what it counted at most once a minute: on the way out it is asked for what it holds, and the
// loop runs on until its answer (record_history with `last`) or a short time limit, so that a quit or a
// signal loses none of it. A page that is gone or hung costs the wait and no more.
void ask_page_for_its_last_report(App& app, History& history) {
  constexpr std::chrono::milliseconds kLastReportWait{500};
  Window* window = app.get_window(kMainWindowLabel);
  if (!window || !history.keep()) return;
  window->send_to_page(kFlushHistoryMessage, json::object());
  app.platform().run_loop_until([&history] { return history.heard_last_report(); }, kLastReportWait);
}

}  // namespace

UiLanguage set_up_language() {
  Environment env;
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(name)) env.emplace(name, value);
  UiLanguage language = resolve_ui_language(env, shipped_catalogs());
  use_ui_language(language, catalog_directory());
  return language;
}

int run(LaunchOptions options, const UiLanguage& language) {
  auto console = std::make_shared<StdConsole>();
  auto platform = create_platform(console);
  auto the_app = std::make_shared<App*>(nullptr);
  const bool primary = claim_instance(*platform, options.start, the_app, *console);

  auto [sender, receiver] = make_channel<AudioCommand>();
  auto audio = std::make_shared<AudioState>(std::move(sender));
  // Read only by the one instance: a start that hands over must not touch the file under the running one.
  // Its writer thread answers the page's saves on the main thread, through the platform's loop, which lives
  // as long as the process.
  Platform* loop = platform.get();
  auto settings = std::make_shared<SettingsStore>(
      settings_file(*platform), console,
      [loop](std::function<void()> task) { loop->dispatch(std::move(task)); });
  settings->load();
  // A full-screen window with focus or an idle inhibitor counts as the user being there, unless the user
  // turned "Quiet while full screen" off. A locked session counts too while "Quiet while the screen is
  // locked" is on.
  // A call counts while "Quiet during calls" is on, the desktop's Do Not Disturb while "Quiet while Do Not
  // Disturb" is; an application the user chose to ignore never counts. Applied at once on every save.
  auto presence = std::make_shared<PresenceMonitor>(platform_presence_signals(), *console,
                                                    settings->current().quiet_while_full_screen);
  auto follow_settings = [presence](const Settings& current) {
    presence->set_enabled(current.quiet_while_full_screen);
    presence->set_rule_enabled(PresenceRule::Locked, current.quiet_while_locked);
    presence->set_rule_enabled(PresenceRule::Call, current.quiet_during_calls);
    presence->set_rule_enabled(PresenceRule::DoNotDisturb, current.quiet_while_do_not_disturb);
    std::set<std::string> ignored;
    for (const IgnoredApp& app : current.ignored_apps) ignored.insert(app.id);
    presence->set_ignored_apps(std::move(ignored));
  };
  follow_settings(settings->current());
  settings->on_change(follow_settings);
  // The history opens its database on its own thread while the window comes up. Its answers reach the main
  // thread through the platform's loop too. Settings listeners run on the thread that saves: the main thread,
  // where History lives.
  auto history = std::make_shared<History>(
      [file = history_file(*platform), console] { return std::make_unique<HistoryStore>(file, console); },
      [loop](std::function<void()> task) { loop->dispatch(std::move(task)); },
      settings->current().keep_history);
  settings->on_change([history](const Settings& current) { history->set_keep(current.keep_history); });
  // The page hears whether its history is being kept whenever that changes (and asks at its start).
  history->on_status_change([the_app](const json& status) {
    if (*the_app)
      if (Window* window = (*the_app)->get_window(kMainWindowLabel))
        window->send_to_page(kHistoryStatusMessage, status);
  });
  // The history view reads again when what it shows changed, instead of on a timer.
  history->on_change([the_app] {
    if (*the_app)
      if (Window* window = (*the_app)->get_window(kMainWindowLabel))
        window->send_to_page(kHistoryChangedMessage, json::object());
  });
  // Time when the user counts as present without input is the back end's to record, with its reason: the
  // page sees idle 0 then, and counts no stretch of its own.
  auto follow_presence = [history](const PresenceReport& report) {
    std::vector<std::string> kinds;
    const json told = presence_json(report);
    if (report.quiet)
      for (const json& reason : told["reasons"]) kinds.push_back(reason["kind"]);
    // Quiet for a reason the report does not name still counts as present.
    if (report.quiet && kinds.empty()) kinds.emplace_back();
    history->set_present(kinds);
  };
  follow_presence(presence->report());
  presence->on_report(follow_presence);
  std::shared_ptr<IdleSource> idle =
      choose_idle_source(platform_idle_sources(), *console, presence->describe());
  // The page says so where the desktop holds the idle time at zero under any inhibitor, ignored or not.
  presence->set_idle_hidden_by_inhibitors(idle->hides_idle_under_inhibitors());
  AppConfig config = app_config();
  auto resolver =
      std::make_shared<SoundResolver>(sound_paths(*platform, config.identifier), &read_env, console);

  Builder builder;
  builder.manage(audio);
  // Other parts of the back end follow the settings through SettingsStore::on_change.
  builder.manage(settings);
  add_services(builder);
  auto tray_state = std::make_shared<TrayState>();
  auto control = make_instance_control(the_app, idle, presence, settings, *tray_state);
  if (primary)
    if (auto offered = platform->offer_control(*control); !offered)
      console->err("Other programs cannot reach this Hoonk (" + offered.error() + ")");
  // The tray icon lives as long as the app; until it exists there is no tray to return from.
  auto tray = std::make_shared<TrayIcon*>(nullptr);
  auto outcomes = std::make_shared<SoundOutcomes>([settings] { return settings->current().notify_with_alarm; },
                                                  [tray_state] { return tray_state->state(); });
  tray_state->on_report([outcomes](const ControlState& state) { outcomes->state_changed(state); });
  auto audio_worker = std::make_shared<std::optional<AudioWorker>>();
  builder.setup(
      make_setup_app(std::move(receiver), console, presence, tray_state, tray, outcomes, audio_worker));
  builder.on_window_event([console, tray, loop](Window& window, WindowEvent& event) {
    handle_window_event(window, event, *console, *tray && (*tray)->shown(), *loop);
  });
  // Where the page's process can read the same idle source, the page reads the idle time there.
  builder.page_process_setup(page_idle_setup(idle->name()));
  builder.page_language(language.tag);
  builder.invoke_handler([idle, presence, resolver, console, settings, tray_state, history, outcomes,
                          start = options.start](CallContext& call, const InvokeRequest& request,
                                                 Responder& responder) {
    CommandEnv env{call.window,       *call.app.state().get<AudioState>(), *idle, *resolver, *console,
                   &presence->state(), outcomes.get()};
    if (auto reply = run_command(request.cmd, request.args, env)) {
      responder.reply(std::move(*reply));
      return true;
    }
    if (auto reply = run_tray_command(request.cmd, request.args, *tray_state)) {
      responder.reply(std::move(*reply));
      return true;
    }
    if (auto reply = run_sound_outcome_command(request.cmd, request.args, *outcomes)) {
      responder.reply(std::move(*reply));
      return true;
    }
    if (run_settings_command(request.cmd, request.args, *settings, start, responder)) return true;
    if (request.cmd == kGetPresenceCommand) {
      responder.resolve(presence_json(presence->report()));
      return true;
    }
    ChooseFile choose = [app = &call.app, window = &call.window](const FileDialogOptions& options,
                                                                 FileDialogDone done) {
      app->platform().show_file_dialog(window, options, std::move(done));
    };
    return run_history_command(request.cmd, request.args, *history, choose, responder);
  });

  // Every way out from here on ends the back end's own threads first, while the loop they post to still
  // exists: the last change the user made and the history that is pending reach the disk, and the sound
  // stops. None of them is left running, or posting to a loop that is gone, under the exit handlers.
  auto end_own_threads = [&] {
    settings->finish();
    history->finish();
    presence->finish();
    audio->close();
    if (*audio_worker && !(*audio_worker)->wait_until_ended(kAudioEndWait))
      console->err("The sound output did not close in time; ending without it");
  };
  // The X server going away is the session ending (at logout it often goes before the SIGTERM comes): the
  // way out is a SIGTERM's, but the loop cannot run again, so the page's last minute is not asked for. The
  // exit handlers of the libraries would reach for the lost display, so none run.
  platform->on_display_lost([&] {
    console->err("The display went away; ending");
    end_own_threads();
    std::fflush(nullptr);
    std::_Exit(0);
  });
  Context context{std::move(config), &built_in_assets(), &page_grant()};
  // A platform that cannot start (no display) stays here, alive, until the threads have ended.
  auto app = builder.build(std::move(context), std::move(platform));
  if (!app) {
    end_own_threads();
    fatal("error while running the application: " + app.error());
  }
  *the_app = app.value().get();
  auto status = app.value()->run();
  // Whatever ended the loop (Quit, SIGTERM, SIGINT, the session ending), the page's last report comes first.
  if (status) ask_page_for_its_last_report(*app.value(), *history);
  end_own_threads();
  if (!status) fatal("error while running the application: " + status.error());
  // The application itself (windows, web view, tray) is not torn down: the process ends with it.
  std::fflush(nullptr);
  std::exit(status.value());
}

}  // namespace hoonk
