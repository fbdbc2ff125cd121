// One asynchronous D-Bus method call with a time limit and a cancellable, shared by every watch and service
// of the desktop layer that asks the bus something: the answer comes back on the caller's main context as a
// reply or the reason there is none, and never once the call was cancelled (its owner may be gone by then).
//
// Threads: ask, cancel and destroy on the thread whose main context runs the bus connection's callbacks (the
// GTK main thread in the app).
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <string>

#include "base/result.h"
#include "platform/linux/gobject_ptr.h"

namespace hoonk::linux {

// A service that hangs must not leave a question open forever; the next change asks again.
inline constexpr std::chrono::milliseconds kDBusCallTimeout{5000};

// The error's text, freeing it; "unknown error" for none.
std::string take_message(GError* error);
// Whether the error says the call was cancelled.
bool is_cancelled(const GError* error);
// Whether a failed call's reason is the D-Bus error `name` of the other side (GDBus keeps the name at the
// head of the text, as "GDBus.Error:<name>: <message>").
bool names_dbus_error(const std::string& why, const std::string& name);

// Where a method lives and what it is called.
struct DBusMethod {
  std::string bus_name;
  std::string object_path;
  std::string interface;
  std::string method;
};

// The reply to a call, or why there is none (a time-out, an unknown method, a service that went away).
using DBusReply = Result<GVariantPtr>;
using DBusDone = std::function<void(DBusReply)>;

struct DBusCallOptions {
  // Type the reply must have; null takes any.
  const GVariantType* reply_type = nullptr;
  std::chrono::milliseconds timeout = kDBusCallTimeout;
  // Watches never start a service that is not there: they follow it by its name instead.
  GDBusCallFlags flags = G_DBUS_CALL_FLAGS_NO_AUTO_START;
};

// Calls `method` with `parameters` (floating references are taken) and hands `done` the answer, unless
// `cancellable` (may be null) is cancelled first: then `done` is dropped without being called.
void call_dbus(GDBusConnection* bus, const DBusMethod& method, GVariant* parameters, GCancellable* cancellable,
               DBusDone done, DBusCallOptions options = {});

// The same, waiting for the answer: only for a start-up that must know before it goes on.
DBusReply call_dbus_sync(GDBusConnection* bus, const DBusMethod& method, GVariant* parameters,
                         DBusCallOptions options = {});

// A question of which only the latest answer counts: asking again cancels the call still in flight, and so
// do cancel() and the destructor. `done` runs after the question is settled, so it may ask again.
class DBusQuestion {
 public:
  DBusQuestion() = default;
  DBusQuestion(const DBusQuestion&) = delete;
  DBusQuestion& operator=(const DBusQuestion&) = delete;
  ~DBusQuestion() { cancel(); }

  void ask(GDBusConnection* bus, const DBusMethod& method, GVariant* parameters, DBusDone done,
           DBusCallOptions options = {});
  void cancel();
  bool pending() const { return m_cancellable != nullptr; }

 private:
  GObjectPtr<GCancellable> m_cancellable;
};

}  // namespace hoonk::linux
