// Whether the user is in a call, as the sound server tells it: an application recording from a microphone.
// Followed through libpulse on the GLib main loop (PulseAudio, and PipeWire's pulse server alike) by its
// source-output events, never by asking again and again.
//
// A recording stream counts when its source is not the monitor of an output (a screen recorder), the stream
// is not corked (paused), and it is not a level meter (a volume applet's peak-detect stream, which the server
// shows with the resample method "peaks"). Each application counts once, by its id.
//
// No sound server, or one that goes away: one line on stderr, then a new try after a back-off (1 s doubling
// to 30 s); connecting never blocks the main loop.
//
// Threads: create, query and destroy on the GTK main thread, whose main context must run.
#pragma once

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
  // `server`: where to connect, as PULSE_SERVER holds it; empty for libpulse's own choice.
  PulseCallWatch(std::string server, std::shared_ptr<Console> console);
  ~PulseCallWatch() override;
  PulseCallWatch(const PulseCallWatch&) = delete;
  PulseCallWatch& operator=(const PulseCallWatch&) = delete;

  std::string_view name() const override { return "an application records from a microphone (sound server)"; }
  bool active() const override { return !reasons().empty(); }
  std::vector<PresenceReason> reasons() const override;
  void watch(std::function<void()> changed) override { m_changed = std::move(changed); }
  PresenceRule rule() const override { return PresenceRule::Call; }

  // Whether the watch is connected to a sound server now; for the tests.
  bool connected() const { return m_ready; }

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
  void on_state();
  void on_source_output(const pa_source_output_info& info);
  void on_source(const pa_source_info& info);
  void settle();

  std::string m_server;
  std::shared_ptr<Console> m_console;
  std::function<void()> m_changed;
  pa_glib_mainloop* m_loop = nullptr;
  pa_context* m_context = nullptr;
  bool m_ready = false;
  bool m_said_lost = false;
  unsigned m_retry = 0;  // GLib source of the next try, if one is due
  int m_backoff_s = 1;

  std::map<std::uint32_t, Stream> m_streams;   // source outputs by index
  std::map<std::uint32_t, bool> m_monitors;    // sources by index: whether each is an output's monitor
  std::vector<PresenceReason> m_last;          // what reasons() said when last reported
};

}  // namespace hoonk::linux
