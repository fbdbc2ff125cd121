// Idle time from GNOME's compositor, Mutter, over D-Bus: its core idle monitor counts milliseconds since the
// last input the compositor saw, which on a GNOME Wayland session is every input on the desktop.
//
// Mutter tells us of input the moment it happens: the source keeps an idle watch (kIdleWatch without input)
// and, while the user is away, a user-active watch, which fires a few milliseconds after the next input and
// is then gone until armed again at the next idle watch. GetIdletime is still asked once per query, for the
// count and to notice a Mutter that stopped answering. MutterIdleTracker puts it all together; see there why
// the idle time is never more than the truth.
//
// Nothing waits for Mutter after start-up: each query answers at once from what is known, and at most one
// GetIdletime call (and one call to arm each watch) is on its way. An answer older than kMaxAnswerAge (Mutter
// is slow, hung or gone) or a failed call reads as 0. One private bus connection is kept for the whole run;
// calls go to the bus name, and when another process takes the name (gnome-shell restarted) the watches are
// set up again with it. Only signals from the name's current owner count.
//
// Threads: create, query and destroy on one thread (the GTK main thread); replies and signals arrive through
// that thread's default main context, so its loop must run for them (the GTK loop does). Only create()
// waits, for the connection and the calls that decide whether this source is used at all, and never longer
// than kStartTimeout in all: a hung bus daemon or compositor costs the start that much and no more.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "commands/idle_source.h"
#include "platform/linux/idle/mutter_idle_tracker.h"

namespace hoonk {

class MutterIdleSource final : public IdleSource {
 public:
  static constexpr std::string_view kName = "GNOME Mutter IdleMonitor (D-Bus)";
  static constexpr const char* kBusName = "org.gnome.Mutter.IdleMonitor";
  static constexpr const char* kObjectPath = "/org/gnome/Mutter/IdleMonitor/Core";
  static constexpr const char* kInterface = "org.gnome.Mutter.IdleMonitor";
  // How long one call may take before it counts as failed.
  static constexpr std::chrono::milliseconds kCallTimeout{1000};
  // The most create() takes, connection included.
  static constexpr std::chrono::milliseconds kStartTimeout{2000};
  static constexpr auto kIdleWatch = MutterIdleTracker::kIdleWatch;
  static constexpr auto kMaxAnswerAge = MutterIdleTracker::kMaxAnswerAge;

  // bus_address: a D-Bus address (as in DBUS_SESSION_BUS_ADDRESS); empty means this login session's bus,
  // found the way GLib finds it. Fails when the bus cannot be reached, nobody owns Mutter's name, or Mutter
  // does not set up the watches and answer the first query (each within kCallTimeout, all within
  // kStartTimeout).
  static Result<std::unique_ptr<MutterIdleSource>> create(const std::string& bus_address);
  ~MutterIdleSource() override;

  Result<std::chrono::nanoseconds> idle_time() override;
  std::string_view name() const override { return kName; }

  // For tests: a call is on its way (its reply has yet to be handled by the main context), and whether the
  // user-active watch is armed.
  bool call_pending() const;
  bool user_active_watch_armed() const;

 private:
  struct State;
  explicit MutterIdleSource(std::shared_ptr<State> state);
  std::shared_ptr<State> m_state;  // shared with the calls on their way and the signal subscriptions
};

}  // namespace hoonk
