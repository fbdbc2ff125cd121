#include "platform/linux/presence/wlr_toplevel_watch.h"

#include <glib-unix.h>
#include <poll.h>
#include <sys/socket.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace hoonk::linux {

namespace {

using Steady = std::chrono::steady_clock;

// The longest wait for the compositor's answers while the watch is made.
constexpr std::chrono::milliseconds kSetupTimeout{2000};
// The newest version of the protocol spoken here: 2 brought the `fullscreen` state, 3 only `parent`.
constexpr std::uint32_t kVersion = 3;

std::string program_of(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0) return "";
  std::ifstream comm("/proc/" + std::to_string(peer.pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

// One toplevel as the compositor last described it: its events come in groups ended by `done`, and only a
// whole group counts.
struct WlrToplevelWatch::Toplevel {
  WlrToplevelWatch* owner = nullptr;
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  std::string app_id;
  bool activated = false;
  bool full_screen = false;
  bool minimized = false;
  // What the group under way has said so far.
  std::optional<std::string> next_app_id;
  std::optional<std::vector<std::uint32_t>> next_states;

  ~Toplevel() {
    if (handle) zwlr_foreign_toplevel_handle_v1_destroy(handle);
  }

  void done() {
    if (next_app_id) app_id = std::move(*next_app_id);
    if (next_states) {
      auto has = [&](std::uint32_t state) {
        return std::find(next_states->begin(), next_states->end(), state) != next_states->end();
      };
      activated = has(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED);
      full_screen = has(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN);
      minimized = has(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED);
    }
    next_app_id.reset();
    next_states.reset();
    owner->settle();
  }
};

namespace {

using Toplevel = WlrToplevelWatch::Toplevel;
Toplevel* of(void* data) { return static_cast<Toplevel*>(data); }

constexpr zwlr_foreign_toplevel_handle_v1_listener kToplevelListener = {
    // title: not needed; app ids name applications, titles name documents
    [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {},
    [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* app_id) { of(data)->next_app_id = app_id; },
    [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
      auto* begin = static_cast<const std::uint32_t*>(states->data);
      of(data)->next_states.emplace(begin, begin + states->size / sizeof(std::uint32_t));
    },
    [](void* data, zwlr_foreign_toplevel_handle_v1*) { of(data)->done(); },
    [](void* data, zwlr_foreign_toplevel_handle_v1*) { of(data)->owner->forget(of(data)); },
    [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
};

}  // namespace

struct WlrToplevelWatch::Connection {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  zwlr_foreign_toplevel_manager_v1* manager = nullptr;
  WlrToplevelWatch* owner = nullptr;

  ~Connection() {
    if (manager) zwlr_foreign_toplevel_manager_v1_destroy(manager);
    if (registry) wl_registry_destroy(registry);
    if (display) {
      wl_display_flush(display);
      wl_display_disconnect(display);
    }
  }

  static void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                        std::uint32_t version) {
    auto* self = static_cast<Connection*>(data);
    if (self->manager || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0) return;
    self->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, kVersion)));
    static constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {
        [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
          auto* self = static_cast<Connection*>(data);
          auto toplevel = std::make_unique<Toplevel>();
          toplevel->owner = self->owner;
          toplevel->handle = handle;
          zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelListener, toplevel.get());
          self->owner->add(toplevel.release());
        },
        // The compositor stops telling: what was known stays, and nothing new comes.
        [](void*, zwlr_foreign_toplevel_manager_v1*) {},
    };
    zwlr_foreign_toplevel_manager_v1_add_listener(self->manager, &kManagerListener, self);
  }
  static constexpr wl_registry_listener kRegistryListener = {&on_global,
                                                             [](void*, wl_registry*, std::uint32_t) {}};

  // wl_display_roundtrip() with a deadline, so that a compositor that never answers cannot hang start-up.
  Result<void> roundtrip() {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    static constexpr wl_callback_listener kDone = {
        [](void* flag, wl_callback*, std::uint32_t) { *static_cast<bool*>(flag) = true; }};
    wl_callback_add_listener(callback, &kDone, &done);
    const auto deadline = Steady::now() + kSetupTimeout;
    Result<void> result;
    while (!done) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
      if (left <= 0) {
        result = make_error("the Wayland compositor did not answer");
        break;
      }
      while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
      wl_display_flush(display);
      pollfd p{wl_display_get_fd(display), POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) > 0) {
        if (wl_display_read_events(display) < 0) {
          result = make_error(std::string("Wayland connection lost: ") + std::strerror(errno));
          break;
        }
      } else {
        wl_display_cancel_read(display);
      }
      if (wl_display_dispatch_pending(display) < 0) {
        result = make_error("Wayland connection lost");
        break;
      }
    }
    wl_callback_destroy(callback);
    return result;
  }
};

WlrToplevelWatch::WlrToplevelWatch(std::unique_ptr<Connection> connection, OwnApp own, AppName app_name)
    : m_connection(std::move(connection)), m_own(std::move(own)), m_app_name(std::move(app_name)) {}

WlrToplevelWatch::~WlrToplevelWatch() {
  if (m_source) g_source_remove(m_source);
  m_toplevels.clear();  // their handles go before the connection does
}

Result<std::unique_ptr<WlrToplevelWatch>> WlrToplevelWatch::create(const std::string& display_name,
                                                                   OwnApp own, AppName app_name) {
  // An empty name would make libwayland fall back to "wayland-0" behind our back.
  if (display_name.empty()) return make_error("WAYLAND_DISPLAY is not set");
  auto connection = std::make_unique<Connection>();
  connection->display = wl_display_connect(display_name.c_str());
  if (!connection->display)
    return make_error("cannot connect to Wayland display " + display_name + ": " + std::strerror(errno));
  Connection& c = *connection;
  std::unique_ptr<WlrToplevelWatch> watch(
      new WlrToplevelWatch(std::move(connection), std::move(own), std::move(app_name)));
  c.owner = watch.get();
  c.registry = wl_display_get_registry(c.display);
  wl_registry_add_listener(c.registry, &Connection::kRegistryListener, &c);
  if (auto r = c.roundtrip(); !r) return forward_error(r);
  if (!c.manager) {
    std::string program = program_of(wl_display_get_fd(c.display));
    return make_error((program.empty() ? std::string("the compositor") : program) + " does not offer " +
                      kManager);
  }
  // The toplevels open now and their states, announced once the manager is bound: known before the watch
  // is handed out, so that a film already playing at start counts.
  if (auto r = c.roundtrip(); !r) return forward_error(r);
  watch->m_source = g_unix_fd_add(
      wl_display_get_fd(c.display), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](gint fd, GIOCondition condition, gpointer self) -> gboolean {
        return WlrToplevelWatch::on_readable(fd, condition, self);
      },
      watch.get());
  return watch;
}

int WlrToplevelWatch::on_readable(int, unsigned, void* self) {
  auto* watch = static_cast<WlrToplevelWatch*>(self);
  if (watch->pump()) return G_SOURCE_CONTINUE;
  watch->m_source = 0;
  watch->lost();
  return G_SOURCE_REMOVE;
}

bool WlrToplevelWatch::pump() {
  wl_display* display = m_connection->display;
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) return false;
  }
  // The socket is readable: this takes what is there and never waits.
  if (wl_display_read_events(display) < 0) return false;
  if (wl_display_dispatch_pending(display) < 0) return false;
  // Handles of closed toplevels are let go in the listeners; EAGAIN leaves the rest for the next event.
  if (wl_display_flush(display) < 0 && errno != EAGAIN) return false;
  return true;
}

void WlrToplevelWatch::lost() {
  // The compositor went away: nothing more can be known, and nothing holds the user here.
  m_toplevels.clear();
  settle();
}

void WlrToplevelWatch::add(Toplevel* toplevel) { m_toplevels.emplace_back(toplevel); }

void WlrToplevelWatch::forget(Toplevel* toplevel) {
  m_toplevels.remove_if([&](const auto& held) { return held.get() == toplevel; });
  settle();
}

void WlrToplevelWatch::settle() {
  const Toplevel* holding = nullptr;
  for (const auto& t : m_toplevels) {
    // Several seats may each have one activated; any of them full screen holds its user.
    if (t->activated && t->full_screen && !t->minimized && !(m_own && m_own(t->app_id))) {
      holding = t.get();
      break;
    }
  }
  const std::string app_id = holding ? holding->app_id : "";
  if ((holding != nullptr) == m_holding && app_id == m_app_id) return;
  m_holding = holding != nullptr;
  if (app_id != m_app_id) m_app_title = app_id.empty() || !m_app_name ? "" : m_app_name(app_id);
  m_app_id = app_id;
  if (m_changed) m_changed();
}

std::vector<PresenceReason> WlrToplevelWatch::reasons() const {
  if (!m_holding) return {};
  return {PresenceReason{PresenceKind::FullScreen, m_app_id, m_app_title, ""}};
}

std::string wayland_compositor_program(const std::string& display_name) {
  if (display_name.empty()) return "";
  wl_display* display = wl_display_connect(display_name.c_str());
  if (!display) return "";
  std::string program = program_of(wl_display_get_fd(display));
  wl_display_disconnect(display);
  return program;
}

}  // namespace hoonk::linux
