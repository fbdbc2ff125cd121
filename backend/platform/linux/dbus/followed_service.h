// Following a desktop service by its bus name, the one way every part of the desktop layer does it: the
// service may be there at the start or not, go away and come back (a restarted daemon, another desktop's
// service taking the name). `appeared` hears of each owner as it takes the name, `vanished` of each time no one
// holds it; exactly one of them is called soon after the start, to say how things stand. The service's
// signals are subscribed before the name is followed, so that nothing it says between being found and being
// asked is missed. Nothing is called once the object is gone, and following never starts the service.
//
// Threads: create and destroy on the thread whose main context runs the bus's callbacks (the GTK main thread
// in the app); the callbacks run there.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace hoonk::linux {

// A subscription to signals, ended with the object. Empty fields match anything.
class BusSignalSubscription {
 public:
  struct Match {
    std::string sender;  // a unique or well-known name
    std::string interface;
    std::string member;
    std::string object_path;
    std::string arg0;
  };
  // The sender's unique name, the signal's name and its arguments.
  using OnSignal = std::function<void(const std::string& sender, const std::string& signal, GVariant* parameters)>;

  BusSignalSubscription(GDBusConnection* bus, const Match& match, OnSignal on_signal);
  ~BusSignalSubscription();
  BusSignalSubscription(const BusSignalSubscription&) = delete;
  BusSignalSubscription& operator=(const BusSignalSubscription&) = delete;

 private:
  struct Handler;
  GDBusConnection* m_bus;  // a reference of our own
  Handler* m_handler;      // freed by GLib once the subscription is over
  guint m_id;
};

class FollowedService {
 public:
  struct Handlers {
    std::function<void(const std::string& owner)> appeared;
    std::function<void()> vanished;
    // Signals of the service, from whoever holds the name (may be empty: none are subscribed).
    BusSignalSubscription::OnSignal on_signal;
  };
  // Which of the service's signals to hear; its sender is always the followed name.
  struct Signals {
    std::string interface;
    std::string member;  // empty: every signal of the interface
    std::string object_path;
    std::string arg0;
  };

  FollowedService(GDBusConnection* bus, const std::string& name, Handlers handlers,
                  std::optional<Signals> signals = std::nullopt);
  ~FollowedService();
  FollowedService(const FollowedService&) = delete;
  FollowedService& operator=(const FollowedService&) = delete;

  // The unique name that holds the name now; empty while no one does or before it is known.
  const std::string& owner() const;

 private:
  struct Watch;
  std::unique_ptr<BusSignalSubscription> m_signals;
  Watch* m_watch;  // freed by GLib once the watch is over
  guint m_id;
};

}  // namespace hoonk::linux
