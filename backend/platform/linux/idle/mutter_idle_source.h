// Idle time from GNOME's compositor, Mutter, over D-Bus: its core idle monitor counts milliseconds since the
// last input the compositor saw, which on a GNOME Wayland session is every input on the desktop.
//
// One private bus connection is kept for the whole run. Queries never wait for Mutter: each one answers from
// the last call that completed, aged by the time since its reply came, and sends the next call if none is on
// its way. A busy gnome-shell so delays the answer by at most one query, instead of freezing the GTK main
// thread for the length of the call. An answer older than kMaxAnswerAge (Mutter is slow, hung or gone, or
// nobody asked for a while) is not served: the query fails, which reads as 0, as a failed call always did.
// Calls go to the bus name (not to a remembered owner), so a gnome-shell that restarts is found again.
//
// Threads: create and query on one thread (the GTK main thread); replies arrive through that thread's
// default main context, so its loop must run for them (the GTK loop does). Only create() waits, for the
// first answer, which decides whether this source is used at all.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "commands/idle_source.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GCancellable GCancellable;

namespace hoonk {

class MutterIdleSource final : public IdleSource {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::string_view kName = "GNOME Mutter IdleMonitor (D-Bus)";
  static constexpr const char* kBusName = "org.gnome.Mutter.IdleMonitor";
  static constexpr const char* kObjectPath = "/org/gnome/Mutter/IdleMonitor/Core";
  static constexpr const char* kInterface = "org.gnome.Mutter.IdleMonitor";
  // How long one call may take before it counts as failed.
  static constexpr std::chrono::milliseconds kCallTimeout{1000};
  // The oldest answer a query still serves: a query a second, plus a slow reply.
  static constexpr std::chrono::milliseconds kMaxAnswerAge{2500};

  // What a completed call said, and when its reply came.
  struct Answer {
    Result<std::chrono::nanoseconds> idle;
    Clock::time_point at;
  };
  // The idle time that `answer` stands for at `now`: its idle time plus its age, or a failure when there is
  // no answer, the call failed or the answer is older than kMaxAnswerAge.
  static Result<std::chrono::nanoseconds> serve(const std::optional<Answer>& answer, Clock::time_point now);

  // bus_address: a D-Bus address (as in DBUS_SESSION_BUS_ADDRESS); empty means this login session's bus,
  // found the way GLib finds it. Fails when the bus cannot be reached or Mutter does not answer the first
  // query (within kCallTimeout).
  static Result<std::unique_ptr<MutterIdleSource>> create(const std::string& bus_address);
  ~MutterIdleSource() override;

  Result<std::chrono::nanoseconds> idle_time() override;
  std::string_view name() const override { return kName; }
  // A call is on its way (its reply has yet to be handled by the main context).
  bool call_pending() const;

 private:
  struct State;
  explicit MutterIdleSource(GDBusConnection* connection);
  void send_query();

  GDBusConnection* m_connection;   // owned; closed and released in the destructor
  GCancellable* m_cancellable;     // owned; cancels the call on its way when the source goes
  std::shared_ptr<State> m_state;  // shared with the call on its way
};

}  // namespace hoonk
