// The running application: its windows, managed state, services, handlers and event loop, on top of a
// Platform. Built by Builder (builder.h). Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/assets.h"
#include "shell/config.h"
#include "shell/grant.h"
#include "shell/invoke.h"
#include "shell/platform.h"
#include "shell/service.h"
#include "shell/state.h"
#include "shell/tray.h"
#include "shell/window.h"

namespace hoonk {

class App;

using SetupStep = std::function<Result<void>(App&)>;
using WindowEventHandler = std::function<void(Window&, WindowEvent&)>;
// Runs one of the back end's own commands and answers through the responder, at once or later on the main
// thread (taking it along); false, leaving the responder unanswered, when the name is not one of them.
using CommandDispatcher = std::function<bool(CallContext&, const InvokeRequest&, Responder&)>;

// The compiled-in inputs of the application.
struct Context {
  AppConfig config;
  const AssetTable* assets = nullptr;
  const Grant* grant = nullptr;
};

class App final : private WindowHost {
 public:
  struct Parts {
    Context context;
    std::unique_ptr<Platform> platform;
    StateRegistry state;
    std::vector<std::unique_ptr<Service>> services;
    SetupStep setup;
    std::vector<WindowEventHandler> window_handlers;
    CommandDispatcher dispatcher;
    std::vector<std::uint8_t> page_process_setup;
    std::string page_language;
  };
  explicit App(Parts parts);
  ~App() override;

  // Creates the configured windows, runs the setup step, then the event loop. Returns the exit status, or an
  // error when a window cannot be created or the setup step fails.
  Result<int> run();

  const AppConfig& config() const { return m_parts.context.config; }
  StateRegistry& state() { return m_parts.state; }
  Platform& platform() { return *m_parts.platform; }
  Window* get_window(std::string_view label);
  // The labels of the windows, in order.
  std::vector<std::string> window_labels() const;
  // The registered services' names, in the order they were registered.
  std::vector<std::string> service_names() const;

  // Tray icons stay registered until the app ends; icons are made by TrayIconBuilder (tray.h).
  std::string next_tray_icon_id() { return std::to_string(++m_tray_icon_count); }
  TrayIcon* add_tray_icon(std::unique_ptr<TrayIcon> icon);
  TrayIcon* get_tray_icon(std::string_view id);
  // Ends the event loop; run() then returns `status`.
  void exit(int status) { m_parts.platform->quit(status); }

  // The road of every call of a page: parse, check the grant for services, dispatch, reply once.
  void handle_invoke(Window& window, const InvokeSource& source, std::string_view message_json,
                     Responder responder);
  void handle_window_event(Window& window, WindowEvent& event);

 private:
  void on_window_event(Window& window, WindowEvent& event) override { handle_window_event(window, event); }
  void on_invoke(Window& window, const InvokeSource& source, std::string_view message_json,
                 Responder responder) override {
    handle_invoke(window, source, message_json, std::move(responder));
  }
  Service* find_service(std::string_view name);

  Parts m_parts;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> m_windows;
  std::vector<std::unique_ptr<TrayIcon>> m_tray_icons;
  int m_tray_icon_count = 0;
};

}  // namespace hoonk
