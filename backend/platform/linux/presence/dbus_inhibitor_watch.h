// Whether an application holds an idle inhibitor (a video player, a presentation), as the desktop's own
// session services tell it over D-Bus: GNOME's session manager and KDE's power management policy agent
// both answer "is <this kind of action> inhibited?" with a boolean and signal when their inhibitors change.
//
// Everything is asynchronous on the GLib main loop: the connection, the services appearing and vanishing,
// the questions. active() answers from the last reply and never waits; until a service has answered, and
// while it is gone, it counts as not inhibiting.
//
// Threads: create, query and destroy on the GTK main thread, whose main context must run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "commands/presence_monitor.h"
#include "platform/linux/dbus/bus_connection.h"
#include "platform/linux/dbus/dbus_call.h"
#include "platform/linux/dbus/followed_service.h"

namespace hoonk::linux {

// A session service that answers `method(u flags) -> (b)` and emits a signal on `interface` whenever its
// inhibitors change.
struct InhibitorService {
  std::string label;  // for the start-up line
  std::string bus_name;
  std::string object_path;
  std::string interface;
  std::string method;
  std::uint32_t flags;  // the kinds of inhibition that mean "the user is watching"
  // Where the applications behind the inhibitors are named, asked while the service says it is inhibited.
  enum class Names { Unasked, GnomeInhibitors, PolicyAgentInhibitions };
  Names names = Names::Unasked;
};

// org.gnome.SessionManager: IsInhibited with the idle flag (8), asked again on InhibitorAdded/Removed; the
// applications from GetInhibitors and each inhibitor's GetAppId, GetReason and GetFlags.
InhibitorService gnome_session_inhibitors();
// org.kde.Solid.PowerManagement.PolicyAgent: HasInhibition with ChangeScreenSettings (4), the kind that
// org.freedesktop.ScreenSaver.Inhibit takes on Plasma; asked again on InhibitionsChanged. The applications
// from the policy agent's own ListInhibitions (org.freedesktop.PowerManagement.Inhibit has no such method).
// That list gives no kinds: an application holding only a suspend inhibition is named beside the one that
// keeps the screen on.
InhibitorService kde_screen_inhibitors();

class DBusInhibitorWatch final : public PresenceSignal {
 public:
  // bus_address: a D-Bus address, as DBUS_SESSION_BUS_ADDRESS holds it. The connection is made in the
  // background; this only fails on an empty address.
  static Result<std::unique_ptr<DBusInhibitorWatch>> create(const std::string& bus_address,
                                                            std::vector<InhibitorService> services);
  ~DBusInhibitorWatch() override;

  std::string_view name() const override { return m_name; }
  bool active() const override;
  PresenceKind kind() const override { return PresenceKind::Inhibitor; }
  // One reason an application where the service names them; one without a name where it does not.
  std::vector<PresenceReason> reasons() const override;
  void watch(std::function<void()> changed) override { m_changed = std::move(changed); }

 private:
  struct Watched;
  explicit DBusInhibitorWatch(std::vector<InhibitorService> services);

  void start_watching(Watched& watched);
  void ask(Watched& watched);
  void settle(Watched& watched, bool inhibited);
  void ask_names(Watched& watched);
  void name_gnome_inhibitor(Watched& watched, const std::string& path, GCancellable* round);
  void settle_names(Watched& watched, std::vector<PresenceReason> holders);

  std::string m_name;
  std::vector<std::unique_ptr<Watched>> m_watched;
  std::function<void()> m_changed;
  std::unique_ptr<BusConnection> m_connection;
};

}  // namespace hoonk::linux
