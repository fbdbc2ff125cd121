#include "platform/linux/presence/dbus_inhibitor_watch.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <optional>

namespace hoonk::linux {

InhibitorService gnome_session_inhibitors() {
  return {"GNOME session manager",
          "org.gnome.SessionManager",
          "/org/gnome/SessionManager",
          "org.gnome.SessionManager",
          "IsInhibited",
          8,
          InhibitorService::Names::GnomeInhibitors};
}

InhibitorService kde_screen_inhibitors() {
  return {"KDE power management",
          "org.kde.Solid.PowerManagement.PolicyAgent",
          "/org/kde/Solid/PowerManagement/PolicyAgent",
          "org.kde.Solid.PowerManagement.PolicyAgent",
          "HasInhibition",
          4,
          InhibitorService::Names::PolicyAgentInhibitions};
}

struct DBusInhibitorWatch::Watched {
  InhibitorService service;
  std::unique_ptr<FollowedService> followed;
  DBusQuestion question;
  bool inhibited = false;
  // The applications behind the inhibitors, once named (empty: the service could name none); none until the
  // first round of naming since the service said it is inhibited has ended. Asked again on every signal, and
  // kept meanwhile, so that a signal that changes nothing changes nothing here either.
  std::optional<std::vector<PresenceReason>> holders;
  GObjectPtr<GCancellable> naming;  // the round of naming calls in flight, if any
  int unanswered = 0;               // calls of that round still out
  std::vector<PresenceReason> named;  // what that round has found so far

  void stop_naming() {
    if (naming) g_cancellable_cancel(naming.get());
    naming.reset();
  }
};

DBusInhibitorWatch::DBusInhibitorWatch(std::vector<InhibitorService> services) {
  m_name = "an application inhibits idle (";
  for (auto& service : services) {
    if (!m_watched.empty()) m_name += ", ";
    m_name += service.label;
    auto watched = std::make_unique<Watched>();
    watched->service = std::move(service);
    m_watched.push_back(std::move(watched));
  }
  m_name += ")";
}

Result<std::unique_ptr<DBusInhibitorWatch>> DBusInhibitorWatch::create(
    const std::string& bus_address, std::vector<InhibitorService> services) {
  if (bus_address.empty()) return make_error("no session bus address");
  std::unique_ptr<DBusInhibitorWatch> watch(new DBusInhibitorWatch(std::move(services)));
  DBusInhibitorWatch* self = watch.get();
  watch->m_connection = std::make_unique<BusConnection>(
      bus_address,
      // No session bus to ask: nothing inhibits.
      [self](GDBusConnection* bus, const std::string&) {
        if (bus)
          for (auto& watched : self->m_watched) self->start_watching(*watched);
      },
      // The session bus is gone: so are the inhibitors it carried.
      [self] {
        for (auto& watched : self->m_watched) {
          watched->question.cancel();
          watched->stop_naming();
          self->settle(*watched, false);
        }
      });
  return watch;
}

DBusInhibitorWatch::~DBusInhibitorWatch() {
  // Every callback still on its way sees its cancellable cancelled and touches nothing of ours.
  for (auto& watched : m_watched) {
    watched->question.cancel();
    watched->stop_naming();
    watched->followed.reset();
  }
  m_connection.reset();
}

bool DBusInhibitorWatch::active() const { return !reasons().empty(); }

void DBusInhibitorWatch::start_watching(Watched& watched) {
  const auto& s = watched.service;
  // Any signal of the service's interface may mean its inhibitors changed; asking again is cheap and each
  // desktop names its signals differently.
  watched.followed = std::make_unique<FollowedService>(
      m_connection->bus(), s.bus_name,
      FollowedService::Handlers{[this, &watched](const std::string&) { ask(watched); },
                                [this, &watched] {
                                  watched.question.cancel();
                                  watched.stop_naming();
                                  settle(watched, false);
                                },
                                [this, &watched](const std::string&, const std::string&, GVariant*) { ask(watched); }},
      FollowedService::Signals{s.interface, "", s.object_path, ""});
}

// The name people know an application by: its desktop entry's, where one is installed for the id.
static std::string app_name_of(const std::string& app_id) {
  std::string id = app_id;
  if (!id.ends_with(".desktop")) id += ".desktop";
  GDesktopAppInfo* info = g_desktop_app_info_new(id.c_str());
  if (!info) return app_id;
  std::string name = g_app_info_get_name(G_APP_INFO(info));
  g_object_unref(info);
  return name.empty() ? app_id : name;
}

void DBusInhibitorWatch::ask(Watched& watched) {
  // Only the latest answer counts: an earlier question still open is dropped.
  const auto& s = watched.service;
  watched.question.ask(
      m_connection->bus(), {s.bus_name, s.object_path, s.interface, s.method}, g_variant_new("(u)", s.flags),
      [this, &watched](DBusReply reply) {
        // A service that cannot answer (an old version, a time-out) is taken as not inhibiting.
        gboolean inhibited = FALSE;
        if (reply) g_variant_get(reply.value().get(), "(b)", &inhibited);
        settle(watched, inhibited);
      },
      {G_VARIANT_TYPE("(b)")});
}

void DBusInhibitorWatch::settle(Watched& watched, bool inhibited) {
  const auto before = reasons();
  watched.inhibited = inhibited;
  if (!inhibited) {
    watched.stop_naming();
    watched.holders.reset();
  } else {
    ask_names(watched);
  }
  // Reported at once; the names follow when the service has given them.
  if (reasons() != before && m_changed) m_changed();
}

std::vector<PresenceReason> DBusInhibitorWatch::reasons() const {
  std::vector<PresenceReason> reasons;
  for (const auto& watched : m_watched) {
    if (!watched->inhibited) continue;
    // Inhibited and not named yet: wait for the names, so that an ignored application never counts, not even
    // for the moment it takes to ask. Named by no one (the service cannot say): an application all the same.
    if (!watched->holders) continue;
    if (watched->holders->empty()) reasons.push_back({PresenceKind::Inhibitor, "", "", ""});
    for (const auto& holder : *watched->holders)
      if (std::none_of(reasons.begin(), reasons.end(), [&](const auto& r) { return r == holder; }))
        reasons.push_back(holder);
  }
  return reasons;
}

void DBusInhibitorWatch::ask_names(Watched& watched) {
  watched.stop_naming();
  if (watched.service.names == InhibitorService::Names::Unasked) {
    watched.holders.emplace();  // never named
    return;
  }
  watched.naming.reset(g_cancellable_new());
  watched.named.clear();
  GCancellable* round = watched.naming.get();
  const auto& s = watched.service;
  if (s.names == InhibitorService::Names::PolicyAgentInhibitions) {
    watched.unanswered = 1;
    return call_dbus(
        m_connection->bus(), {s.bus_name, s.object_path, s.interface, "ListInhibitions"}, nullptr, round,
        [this, &watched](DBusReply reply) {
          std::vector<PresenceReason> holders;
          if (reply) {
            GVariantIter* list = nullptr;
            const char* app = nullptr;
            const char* reason = nullptr;
            g_variant_get(reply.value().get(), "(a(ss))", &list);
            while (g_variant_iter_next(list, "(&s&s)", &app, &reason))
              if (*app) holders.push_back({PresenceKind::Inhibitor, app, app, reason});
            g_variant_iter_free(list);
          }
          settle_names(watched, std::move(holders));
        },
        {G_VARIANT_TYPE("(a(ss))")});
  }
  watched.unanswered = 1;
  call_dbus(
      m_connection->bus(), {s.bus_name, s.object_path, s.interface, "GetInhibitors"}, nullptr, round,
      [this, &watched, round](DBusReply reply) {
        watched.unanswered = 0;
        if (!reply) return settle_names(watched, {});
        GVariantIter* list = nullptr;
        const char* path = nullptr;
        g_variant_get(reply.value().get(), "(ao)", &list);
        std::vector<std::string> paths;
        while (g_variant_iter_next(list, "&o", &path)) paths.emplace_back(path);
        g_variant_iter_free(list);
        if (paths.empty()) return settle_names(watched, {});
        watched.unanswered = static_cast<int>(paths.size());
        for (const auto& p : paths) name_gnome_inhibitor(watched, p, round);
      },
      {G_VARIANT_TYPE("(ao)")});
}

// One inhibitor of GNOME's session manager: its flags, application and reason, in one round of three calls
// answered in order on the one connection.
void DBusInhibitorWatch::name_gnome_inhibitor(Watched& watched, const std::string& path, GCancellable* round) {
  struct Inhibitor {
    std::uint32_t flags = 0;
    std::string app_id;
    std::string reason;
  };
  auto found = std::make_shared<Inhibitor>();
  const std::string bus_name = watched.service.bus_name;
  constexpr const char* kInhibitor = "org.gnome.SessionManager.Inhibitor";
  auto text = [](const DBusReply& reply) {
    const char* value = "";
    if (reply && g_variant_is_of_type(reply.value().get(), G_VARIANT_TYPE("(s)")))
      g_variant_get(reply.value().get(), "(&s)", &value);
    return std::string(value);
  };
  call_dbus(m_connection->bus(), {bus_name, path, kInhibitor, "GetFlags"}, nullptr, round, [found](DBusReply reply) {
    if (reply && g_variant_is_of_type(reply.value().get(), G_VARIANT_TYPE("(u)")))
      g_variant_get(reply.value().get(), "(u)", &found->flags);
  });
  call_dbus(m_connection->bus(), {bus_name, path, kInhibitor, "GetAppId"}, nullptr, round,
            [found, text](DBusReply reply) { found->app_id = text(reply); });
  call_dbus(m_connection->bus(), {bus_name, path, kInhibitor, "GetReason"}, nullptr, round,
            [this, &watched, found, text](DBusReply reply) {
              found->reason = text(reply);
              // Only the kinds that mean "the user is watching"; an app's suspend inhibitor is no film.
              if ((found->flags & watched.service.flags) && !found->app_id.empty())
                watched.named.push_back({PresenceKind::Inhibitor, found->app_id, app_name_of(found->app_id),
                                         found->reason});
              if (--watched.unanswered > 0) return;
              settle_names(watched, std::move(watched.named));
            });
}

void DBusInhibitorWatch::settle_names(Watched& watched, std::vector<PresenceReason> holders) {
  const auto before = reasons();
  watched.naming.reset();
  watched.holders = std::move(holders);
  if (reasons() != before && m_changed) m_changed();
}

}  // namespace hoonk::linux
