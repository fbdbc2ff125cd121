// Whether the user is in a call, as the sound server tells it: an application recording from a microphone.
// Followed through libpulse on the GLib main loop (PulseAudio, and PipeWire's pulse server alike) by its
// source-output events, never by asking again and again.
//
// A recording stream counts when its source is not the monitor of an output (a screen recorder), the stream
// is not corked (paused), and it is not a level meter (a volume applet's peak-detect stream, which the server
// shows with the resample method "peaks"). Each application counts once, by its id.
//
// No sound server, or one that goes away: one line on stderr. Where the server's socket is known (libpulse's
// default, or a `unix:` address) and not there, nothing is tried until it appears (a file monitor on its folder,
// or on the runtime folder until that folder exists); otherwise, or when the socket is there but refuses, a new
// try after a back-off (1 s doubling to 30 s). At most one try is ever pending, whichever of libpulse's two
// paths reports a failure. Connecting never blocks the main loop.
//
// Threads: create, query and destroy on the GTK main thread, whose main context must run.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/console.h"
#include "commands/presence_monitor.h"

typedef struct pa_glib_mainloop pa_glib_mainloop;
typedef struct pa_context pa_context;
typedef struct pa_source_output_info pa_source_output_info;
typedef struct pa_source_info pa_source_info;

namespace hoonk::linux {

class PulseCallWatch final : public PresenceSignal {
 public:
  // `server`: where to connect, as PULSE_SERVER holds it; empty for libpulse's own choice. `runtime_folder`:
  // where libpulse looks for the server's socket when `server` is empty ($PULSE_RUNTIME_PATH, or
  // $XDG_RUNTIME_DIR/pulse); empty where neither is set.
  PulseCallWatch(std::string server, std::string runtime_folder, std::shared_ptr<Console> console);
  ~PulseCallWatch() override;
  PulseCallWatch(const PulseCallWatch&) = delete;
  PulseCallWatch& operator=(const PulseCallWatch&) = delete;

  std::string_view name() const override { return "an application records from a microphone (sound server)"; }
  bool active() const override { return !reasons().empty(); }
  std::vector<PresenceReason> reasons() const override;
  void watch(std::function<void()> changed) override { m_changed = std::move(changed); }
  PresenceRule rule() const override { return PresenceRule::Call; }

  // Whether the watch is connected to a sound server now; how many times it has tried; whether it waits for the
  // server's socket to appear. For the tests.
  bool connected() const { return m_ready; }
  unsigned connects() const { return m_connects; }
  bool waiting_for_socket() const { return m_socket_monitor != nullptr; }

 private:
  struct Stream {
    std::uint32_t source = 0;
    bool corked = false;
    bool level_meter = false;
    std::string app_id;
    std::string app_name;
  };

  void connect();
  void lost(const std::string& why);
  void drop_context();
  bool wait_for_socket();
  void stop_waiting();
  void on_folder_event(GFile* child, GFileMonitorEvent event);
  void on_state();
  void on_source_output(const pa_source_output_info& info);
  void on_source(const pa_source_info& info);
  void settle();

  std::string m_server;
  std::string m_socket;  // the server's socket file where it is known; empty otherwise
  std::shared_ptr<Console> m_console;
  std::function<void()> m_changed;
  pa_glib_mainloop* m_loop = nullptr;
  pa_context* m_context = nullptr;
  bool m_ready = false;
  bool m_said_lost = false;
  unsigned m_retry = 0;  // GLib source of the next try, if one is due
  int m_backoff_s = 1;
  unsigned m_connects = 0;
  GFileMonitor* m_socket_monitor = nullptr;  // while waiting for the socket: on its folder, or on the one above

  std::map<std::uint32_t, Stream> m_streams;   // source outputs by index
  std::map<std::uint32_t, bool> m_monitors;    // sources by index: whether each is an output's monitor
  std::vector<PresenceReason> m_last;          // what reasons() said when last reported
};

}  // namespace hoonk::linux
