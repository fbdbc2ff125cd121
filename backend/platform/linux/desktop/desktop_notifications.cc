#include "platform/linux/desktop/desktop_notifications.h"

#include <algorithm>
#include <cstring>

#include "platform/linux/dbus/dbus_call.h"

namespace hoonk::linux {

namespace {

constexpr const char* kInterface = "org.freedesktop.Notifications";

DBusMethod method(const char* name) {
  return {DesktopNotifications::kName, DesktopNotifications::kPath, kInterface, name};
}

// A notification server may be started by the bus for the first notification.
DBusCallOptions options(const GVariantType* reply_type) {
  return {reply_type, kDBusCallTimeout, G_DBUS_CALL_FLAGS_NONE};
}

guchar urgency_byte(Notification::Urgency urgency) {
  switch (urgency) {
    case Notification::Urgency::Low:
      return 0;
    case Notification::Urgency::Normal:
      return 1;
    case Notification::Urgency::Critical:
      return 2;
  }
  return 1;
}

}  // namespace

DesktopNotifications::DesktopNotifications(GDBusConnection* bus, std::string app_name, std::string app_icon,
                                           Icon image, std::string desktop_entry,
                                           std::shared_ptr<Console> console)
    : m_bus(bus ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr),
      m_app_name(std::move(app_name)),
      m_app_icon(std::move(app_icon)),
      m_image(image),
      m_desktop_entry(std::move(desktop_entry)),
      m_console(std::move(console)),
      m_cancellable(g_cancellable_new()) {
  if (!m_bus) return;
  m_server = std::make_unique<FollowedService>(
      m_bus.get(), kName,
      FollowedService::Handlers{
          nullptr, [this] { on_server_gone(); },
          [this](const std::string& sender, const std::string& signal, GVariant* parameters) {
            on_signal(sender, signal, parameters);
          }},
      FollowedService::Signals{kInterface, "", kPath, ""});
}

DesktopNotifications::~DesktopNotifications() {
  g_cancellable_cancel(m_cancellable.get());
  m_server.reset();
}

void DesktopNotifications::unavailable(const std::string& why) {
  if (m_said_unavailable) return;
  m_said_unavailable = true;
  m_console->err("No desktop notifications (" + why + "): Hoonk shows none");
}

void DesktopNotifications::show(const std::string& tag, const Notification& notification,
                                NotificationActionHandler on_action) {
  if (!m_bus) return unavailable("no session bus");
  Shown& shown = m_shown[tag];
  shown.next = notification;
  shown.next_action = std::move(on_action);
  shown.withdraw = false;
  if (!m_actions) return ask_capabilities();
  if (!shown.sending) send_next(tag, shown);
}

void DesktopNotifications::withdraw(const std::string& tag) {
  auto it = m_shown.find(tag);
  if (it == m_shown.end()) return;
  Shown& shown = it->second;
  shown.next.reset();
  shown.next_action = nullptr;
  shown.on_action = nullptr;
  if (shown.sending) {
    shown.withdraw = true;
  } else if (shown.id) {
    close(shown.id);
    shown.id = 0;
  }
}

void DesktopNotifications::send_next(const std::string& tag, Shown& shown) {
  if (!shown.next) return;
  Notification notification = std::move(*shown.next);
  shown.next.reset();
  shown.on_action = std::move(shown.next_action);
  shown.next_action = nullptr;
  send(tag, notification);
}

void DesktopNotifications::ask_capabilities() {
  if (m_asking) return;
  m_asking = true;
  call_dbus(
      m_bus.get(), method("GetCapabilities"), nullptr, m_cancellable.get(),
      [this](DBusReply reply) {
        m_asking = false;
        if (!reply) {
          // No server (none runs and none can be started): what waited is dropped; a later show asks again.
          unavailable(reply.error());
          for (auto& [tag, shown] : m_shown) {
            shown.next.reset();
            shown.next_action = nullptr;
          }
          return;
        }
        GVariantIter* caps = nullptr;
        const gchar* cap = nullptr;
        bool actions = false;
        g_variant_get(reply.value().get(), "(as)", &caps);
        while (g_variant_iter_loop(caps, "&s", &cap))
          if (std::strcmp(cap, "actions") == 0) actions = true;
        g_variant_iter_free(caps);
        m_actions = actions;
        for (auto& [tag, shown] : m_shown)
          if (!shown.sending) send_next(tag, shown);
      },
      options(G_VARIANT_TYPE("(as)")));
}

void DesktopNotifications::send(const std::string& tag, const Notification& notification) {
  Shown& shown = m_shown[tag];
  shown.sending = true;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  if (m_actions.value_or(false))
    for (const NotificationAction& action : notification.actions) {
      g_variant_builder_add(&actions, "s", action.id.c_str());
      g_variant_builder_add(&actions, "s", action.label.c_str());
    }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(urgency_byte(notification.urgency)));
  if (!m_desktop_entry.empty())
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(m_desktop_entry.c_str()));
  // Servers that find no icon by the desktop entry (dunst, for one) draw these pixels; the notification protocol's
  // (iiibiiay): width, height, row stride, alpha, bits per sample, samples per pixel, the bytes.
  if (m_image.width > 0 &&
      m_image.rgba.size() == static_cast<std::size_t>(m_image.width) * m_image.height * 4) {
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, m_image.rgba.data(), m_image.rgba.size(), 1);
    g_variant_builder_add(
        &hints, "{sv}", "image-data",
        g_variant_new("(iiibii@ay)", m_image.width, m_image.height, m_image.width * 4, TRUE, 8, 4, bytes));
  }
  call_dbus(
      m_bus.get(), method("Notify"),
      g_variant_new("(susssasa{sv}i)", m_app_name.c_str(), shown.id, m_app_icon.c_str(),
                    notification.summary.c_str(), notification.body.c_str(), &actions, &hints, -1),
      m_cancellable.get(),
      [this, tag](DBusReply reply) {
        Shown& shown = m_shown[tag];
        shown.sending = false;
        if (!reply) {
          unavailable(reply.error());
          shown.id = 0;
          shown.on_action = nullptr;
          return send_next(tag, shown);
        }
        g_variant_get(reply.value().get(), "(u)", &shown.id);
        if (shown.withdraw) {
          shown.withdraw = false;
          close(shown.id);
          shown.id = 0;
          shown.on_action = nullptr;
          return;
        }
        send_next(tag, shown);
      },
      options(G_VARIANT_TYPE("(u)")));
}

void DesktopNotifications::close(std::uint32_t id) {
  // A notification the server has closed already is no fault.
  call_dbus(m_bus.get(), method("CloseNotification"), g_variant_new("(u)", id), m_cancellable.get(),
            [](DBusReply) {}, options(nullptr));
}

DesktopNotifications::Shown* DesktopNotifications::find(std::uint32_t id, std::string* tag) {
  if (id == 0) return nullptr;
  for (auto& [t, shown] : m_shown)
    if (shown.id == id) {
      if (tag) *tag = t;
      return &shown;
    }
  return nullptr;
}

void DesktopNotifications::on_signal(const std::string& sender, const std::string& signal, GVariant* parameters) {
  // Any client may send a signal with this interface and path; only the server's own count.
  if (m_server->owner().empty() || m_server->owner() != sender) return;
  if (signal == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    Shown* shown = find(id);
    if (!shown || !shown->on_action) return;
    // Once: the handler may show or withdraw notifications, this one included.
    NotificationActionHandler handler = std::move(shown->on_action);
    shown->on_action = nullptr;
    // The choice is made, so the notification goes: a server may keep it up after its action (dunst keeps a
    // critical one until it is closed), and an alarm's would then stay for the whole pause it started.
    close(id);
    shown->id = 0;
    handler(action);
  } else if (signal == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0, reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    if (Shown* shown = find(id)) {
      shown->id = 0;
      shown->on_action = nullptr;
    }
  }
}

void DesktopNotifications::on_server_gone() {
  // The server is gone, and what it showed with it; the next one may take other capabilities.
  m_actions.reset();
  m_said_unavailable = false;
  for (auto& [tag, shown] : m_shown) {
    if (shown.sending) continue;
    shown.id = 0;
    shown.on_action = nullptr;
  }
}

}  // namespace hoonk::linux
