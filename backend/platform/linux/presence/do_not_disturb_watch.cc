/*
 * Keeps one flag for each of three desktops' quiet settings and tells the listener when their
 * combination flips. GNOME's is read in the constructor and again on its change signal; the other
 * two wait for the bus connection, after which on_bus() follows both services by name. A service
 * that appears is asked for its value, a signal from it replaces that value, and its departure
 * clears it. Changes after construction end in set(), the one place that calls m_changed.
 */
#include "platform/linux/presence/do_not_disturb_watch.h"

#include <gio/gio.h>

namespace hoonk::linux {

namespace {

constexpr const char* kGnomeSchema = "org.gnome.desktop.notifications";
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kXfconf = "org.xfce.Xfconf";
constexpr const char* kXfconfPath = "/org/xfce/Xfconf";
constexpr const char* kXfceChannel = "xfce4-notifyd";
constexpr const char* kXfceProperty = "/do-not-disturb";

// False for null and for other types too; g_variant_get_boolean() may only be called on a boolean,
// so the type is checked first.
bool boolean_in(GVariant* value) {
  return value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
}

// The boolean inside a reply of type (v), false for anything else.
bool boolean_reply(const DBusReply& reply) {
  if (!reply || !g_variant_is_of_type(reply.value().get(), G_VARIANT_TYPE("(v)"))) return false;
  GVariant* inner = nullptr;
  g_variant_get(reply.value().get(), "(v)", &inner);
  GVariantPtr owned(inner);
  return boolean_in(inner);
}

}  // namespace

DoNotDisturbWatch::DoNotDisturbWatch(const std::string& bus_address) {
  std::string sources;
  // Only where the schema is installed: GSettings aborts the process for a schema it does not know.
  GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
  if (GSettingsSchema* schema = schemas ? g_settings_schema_source_lookup(schemas, kGnomeSchema, TRUE) : nullptr) {
    // Reading a key the schema lacks aborts just as an unknown schema does, so m_settings stays
    // null without it.
    if (g_settings_schema_has_key(schema, "show-banners")) {
      m_settings = g_settings_new_full(schema, nullptr, nullptr);
      m_settings_handler = g_signal_connect(m_settings, "changed::show-banners",
                                            G_CALLBACK(+[](GSettings*, const char*, gpointer self) {
                                              static_cast<DoNotDisturbWatch*>(self)->read_gnome();
                                            }),
                                            this);
      sources = "GNOME";
    }
    g_settings_schema_unref(schema);
  }
  if (!bus_address.empty()) {
    // With both GNOME and a bus the finished name is "Do Not Disturb (GNOME, KDE Plasma, XFCE)";
    // with a bus alone the list starts at "KDE Plasma".
    sources += std::string(sources.empty() ? "" : ", ") + "KDE Plasma, XFCE";
    m_connection = std::make_unique<BusConnection>(
        bus_address, [this](GDBusConnection* bus, const std::string&) { on_bus(bus); },
        [this] {
          m_plasma_question.cancel();
          m_xfce_question.cancel();
          set(m_plasma_on, false);
          set(m_xfce_on, false);
        });
  }
  m_name = "Do Not Disturb (" + (sources.empty() ? std::string("nothing to ask") : sources) + ")";
  // Read at once, so that a Do Not Disturb already on at start counts (GSettings reads from memory).
  if (m_settings) m_gnome_on = !g_settings_get_boolean(m_settings, "show-banners");
}

// Whatever could still call back into this object goes first: the settings handler and both
// questions hold a bare `this`. The followers were built on the connection's bus, so they are
// dropped before it.
DoNotDisturbWatch::~DoNotDisturbWatch() {
  if (m_settings) {
    g_signal_handler_disconnect(m_settings, m_settings_handler);
    g_object_unref(m_settings);
  }
  m_plasma_question.cancel();
  m_xfce_question.cancel();
  m_plasma.reset();
  m_xfce.reset();
  m_connection.reset();
}

// The key says the opposite of the flag: show-banners false means Do Not Disturb is on.
void DoNotDisturbWatch::read_gnome() { set(m_gnome_on, !g_settings_get_boolean(m_settings, "show-banners")); }

void DoNotDisturbWatch::on_bus(GDBusConnection* bus) {
  if (!bus) return;  // no session bus: neither Plasma nor XFCE to ask
  // Plasma: the notification server's Inhibited property, told of on change.
  m_plasma = std::make_unique<FollowedService>(
      bus, kNotifications,
      FollowedService::Handlers{
          [this](const std::string&) { ask_plasma(); },
          [this] {
            // Cancelled so that an answer still on its way from the departed server does not turn
            // the flag on again.
            m_plasma_question.cancel();
            set(m_plasma_on, false);
          },
          [this](const std::string&, const std::string&, GVariant* parameters) { on_plasma_signal(parameters); }},
      FollowedService::Signals{kProperties, "PropertiesChanged", kNotificationsPath, kNotifications});
  // XFCE: xfconf's property of the notification daemon's channel, told of on change and on removal.
  m_xfce = std::make_unique<FollowedService>(
      bus, kXfconf,
      FollowedService::Handlers{
          [this](const std::string&) { ask_xfce(); },
          [this] {
            m_xfce_question.cancel();
            set(m_xfce_on, false);
          },
          [this](const std::string&, const std::string& signal, GVariant* parameters) {
            on_xfce_signal(signal, parameters);
          }},
      FollowedService::Signals{kXfconf, "", kXfconfPath, kXfceChannel});
}

// PropertiesChanged carries the interface name, the changed values and the names of properties
// whose new value is not sent. Inhibited among the values is taken as it is; among the bare names
// it has to be asked for.
void DoNotDisturbWatch::on_plasma_signal(GVariant* parameters) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
  GVariantPtr changed(g_variant_get_child_value(parameters, 1));
  gboolean inhibited = FALSE;
  if (g_variant_lookup(changed.get(), "Inhibited", "b", &inhibited)) {
    m_plasma_question.cancel();  // the newest word wins
    return set(m_plasma_on, inhibited);
  }
  GVariantPtr invalidated(g_variant_get_child_value(parameters, 2));
  // Only the array is allocated; the strings belong to `invalidated`, hence g_free() and not
  // g_strfreev().
  const char** names = g_variant_get_strv(invalidated.get(), nullptr);
  bool ask = false;
  for (const char** name = names; name && *name; ++name) ask = ask || g_strcmp0(*name, "Inhibited") == 0;
  g_free(names);
  if (ask) ask_plasma();
}

void DoNotDisturbWatch::on_xfce_signal(const std::string& signal, GVariant* parameters) {
  const char* channel = nullptr;
  const char* property = nullptr;
  if (signal == "PropertyChanged" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
    GVariant* raw = nullptr;
    // The strings point into `parameters` and need no freeing, but the variant is a new reference,
    // owned by `value` before the early return below.
    g_variant_get(parameters, "(&s&sv)", &channel, &property, &raw);
    GVariantPtr value(raw);
    if (g_strcmp0(channel, kXfceChannel) != 0 || g_strcmp0(property, kXfceProperty) != 0) return;
    m_xfce_question.cancel();
    set(m_xfce_on, boolean_in(value.get()));
  } else if (signal == "PropertyRemoved" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) {
    g_variant_get(parameters, "(&s&s)", &channel, &property);
    if (g_strcmp0(channel, kXfceChannel) != 0 || g_strcmp0(property, kXfceProperty) != 0) return;
    m_xfce_question.cancel();
    set(m_xfce_on, false);
  }
}

void DoNotDisturbWatch::ask_plasma() {
  m_plasma_question.ask(
      m_connection->bus(), {kNotifications, kNotificationsPath, kProperties, "Get"},
      g_variant_new("(ss)", kNotifications, "Inhibited"),
      // A notification server without the property (not Plasma's) has no Do Not Disturb to tell.
      [this](DBusReply reply) { set(m_plasma_on, boolean_reply(reply)); });
}

void DoNotDisturbWatch::ask_xfce() {
  m_xfce_question.ask(m_connection->bus(), {kXfconf, kXfconfPath, kXfconf, "GetProperty"},
                      g_variant_new("(ss)", kXfceChannel, kXfceProperty),
                      // A property never set is an error: not on.
                      [this](DBusReply reply) { set(m_xfce_on, boolean_reply(reply)); });
}

// `which` is one of the three flags active() combines, so the old result has to be taken before
// the write. If Plasma is on and GNOME turns on as well, active() stays true and nobody is called;
// Plasma going off then changes nothing either, and only GNOME going off calls m_changed.
void DoNotDisturbWatch::set(bool& which, bool on) {
  const bool before = active();
  which = on;
  if (active() != before && m_changed) m_changed();
}

}  // namespace hoonk::linux
