#include "platform/linux/desktop/desktop_notifications.h"

#include <algorithm>
#include <cstring>

namespace hoonk::linux {

namespace {

constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr int kCallTimeoutMs = 5000;

// An asynchronous call's context: the object (gone calls are cancelled first) and the tag it was for.
struct Call {
  DesktopNotifications* self;
  std::string tag;
};

bool cancelled(GError* error) { return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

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
  // Signals of any sender reach on_signal, which believes only the name's owner.
  m_signal_id = g_dbus_connection_signal_subscribe(m_bus.get(), kName, kInterface, nullptr, kPath, nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, &DesktopNotifications::on_signal,
                                                   this, nullptr);
  m_watch_id = g_bus_watch_name_on_connection(m_bus.get(), kName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                              &DesktopNotifications::on_name_appeared,
                                              &DesktopNotifications::on_name_vanished, this, nullptr);
}

DesktopNotifications::~DesktopNotifications() {
  g_cancellable_cancel(m_cancellable.get());
  if (m_watch_id) g_bus_unwatch_name(m_watch_id);
  if (m_signal_id) g_dbus_connection_signal_unsubscribe(m_bus.get(), m_signal_id);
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
  g_dbus_connection_call(
      m_bus.get(), kName, kPath, kInterface, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, m_cancellable.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* raw_error = nullptr;
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
        GErrorPtr error(raw_error);
        if (cancelled(error.get())) return;
        DesktopNotifications* self = call->self;
        self->m_asking = false;
        if (!reply) {
          // No server (none runs and none can be started): what waited is dropped; a later show asks again.
          self->unavailable(error ? error->message : "no answer");
          for (auto& [tag, shown] : self->m_shown) {
            shown.next.reset();
            shown.next_action = nullptr;
          }
          return;
        }
        GVariantIter* caps = nullptr;
        const gchar* cap = nullptr;
        bool actions = false;
        g_variant_get(reply.get(), "(as)", &caps);
        while (g_variant_iter_loop(caps, "&s", &cap))
          if (std::strcmp(cap, "actions") == 0) actions = true;
        g_variant_iter_free(caps);
        self->m_actions = actions;
        for (auto& [tag, shown] : self->m_shown)
          if (!shown.sending) self->send_next(tag, shown);
      },
      new Call{this, {}});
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
  // Servers that find no icon by the desktop entry (dunst, for one) draw these pixels; the specification's
  // (iiibiiay): width, height, row stride, alpha, bits per sample, samples per pixel, the bytes.
  if (m_image.width > 0 &&
      m_image.rgba.size() == static_cast<std::size_t>(m_image.width) * m_image.height * 4) {
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, m_image.rgba.data(), m_image.rgba.size(), 1);
    g_variant_builder_add(
        &hints, "{sv}", "image-data",
        g_variant_new("(iiibii@ay)", m_image.width, m_image.height, m_image.width * 4, TRUE, 8, 4, bytes));
  }
  g_dbus_connection_call(
      m_bus.get(), kName, kPath, kInterface, "Notify",
      g_variant_new("(susssasa{sv}i)", m_app_name.c_str(), shown.id, m_app_icon.c_str(),
                    notification.summary.c_str(), notification.body.c_str(), &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, m_cancellable.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* raw_error = nullptr;
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
        GErrorPtr error(raw_error);
        if (cancelled(error.get())) return;
        DesktopNotifications* self = call->self;
        Shown& shown = self->m_shown[call->tag];
        shown.sending = false;
        if (!reply) {
          self->unavailable(error ? error->message : "no answer");
          shown.id = 0;
          shown.on_action = nullptr;
          return self->send_next(call->tag, shown);
        }
        g_variant_get(reply.get(), "(u)", &shown.id);
        if (shown.withdraw) {
          shown.withdraw = false;
          self->close(shown.id);
          shown.id = 0;
          shown.on_action = nullptr;
          return;
        }
        self->send_next(call->tag, shown);
      },
      new Call{this, tag});
}

void DesktopNotifications::close(std::uint32_t id) {
  g_dbus_connection_call(m_bus.get(), kName, kPath, kInterface, "CloseNotification", g_variant_new("(u)", id),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, m_cancellable.get(), nullptr,
                         nullptr);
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

void DesktopNotifications::on_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                     const gchar* signal, GVariant* parameters, gpointer data) {
  auto* self = static_cast<DesktopNotifications*>(data);
  // Any client may send a signal with this interface and path; only the server's own count.
  if (self->m_owner.empty() || !sender || self->m_owner != sender) return;
  if (std::strcmp(signal, "ActionInvoked") == 0 &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    Shown* shown = self->find(id);
    if (!shown || !shown->on_action) return;
    // Once: the handler may show or withdraw notifications, this one included.
    NotificationActionHandler handler = std::move(shown->on_action);
    shown->on_action = nullptr;
    handler(action);
  } else if (std::strcmp(signal, "NotificationClosed") == 0 &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0, reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    if (Shown* shown = self->find(id)) {
      shown->id = 0;
      shown->on_action = nullptr;
    }
  }
}

void DesktopNotifications::on_name_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
  auto* self = static_cast<DesktopNotifications*>(data);
  self->m_owner = owner;
}

void DesktopNotifications::on_name_vanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* self = static_cast<DesktopNotifications*>(data);
  // The server is gone, and what it showed with it; the next one may take other capabilities.
  self->m_owner.clear();
  self->m_actions.reset();
  self->m_said_unavailable = false;
  for (auto& [tag, shown] : self->m_shown) {
    if (shown.sending) continue;
    shown.id = 0;
    shown.on_action = nullptr;
  }
}

}  // namespace hoonk::linux
