/*
 * Puts a tray icon on the session bus as an object that hosts read and call, with its menu
 * exported beside it through libdbusmenu. Showing it is a chain of asynchronous steps: the item
 * gets its own bus name and sees the watcher, in either order, then registers, then asks whether a
 * host is there. set_state() ends the chain and tells the owner through shown_changed.
 * set_tooltip() and set_look() store the new value and then emit a signal, after which hosts read
 * it back through on_get_property(). The bus callbacks carry a raw pointer to the item, so the
 * destructor has to undo the registrations.
 */
#include "platform/linux/tray/status_notifier_item.h"

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/dbus/dbus_call.h"
#include "platform/linux/tray/sni_pixmap.h"

namespace hoonk::linux {

namespace {

// Serves as the watcher's bus name, as its interface name and as the sender that its signals are
// filtered by.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";

// GDBus checks incoming calls against this description before on_method_call() sees them, so the
// argument types here and the formats unpacked there must change together. The same goes for the
// property types and on_get_property().
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// With no children to infer it from, the element type has to be given.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// dbusmenu labels take "_" as the mark of a mnemonic; a literal one is doubled.
std::string menu_label(const std::string& label) {
  // "Save_as" comes out as "Save__as", which a host draws with one underscore.
  std::string out;
  for (char ch : label) {
    if (ch == '_') out.push_back('_');
    out.push_back(ch);
  }
  return out;
}

}  // namespace

// The bus name joins the process id and the icon's id, so icons of two processes, or two icons
// with different ids in one, do not compete for it: process 4242 with id "main" asks for
// org.kde.StatusNotifierItem-4242-main.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* bus, const TrayIconSpec& spec, Callbacks callbacks,
                                       std::shared_ptr<Console> console, std::string icon_name)
    : m_bus(G_DBUS_CONNECTION(g_object_ref(bus))),
      m_console(std::move(console)),
      m_id(spec.id),
      m_app_id(spec.app_id),
      m_title(spec.title),
      m_icon_name(std::move(icon_name)),
      m_callbacks(std::move(callbacks)),
      m_bus_name("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + spec.id),
      m_cancellable(g_cancellable_new()) {
  // Hosts pick the size nearest to what they draw (22 px on most panels, 44 at scale 2): every size we have,
  // once each, so none has to scale a small image up.
  auto add = [](std::vector<Pixmap>& pixmaps, const Icon& icon) {
    // A 22 x 22 icon must hold 22 * 22 * 4 = 1936 bytes. One of any other length is left out,
    // because its pixels would not match the size sent with them.
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4)
      return;
    // The first picture of a size wins, so spec.icon, added first, takes precedence over an entry
    // of the same size in icon_sizes.
    for (const Pixmap& p : pixmaps)
      if (p.width == icon.width && p.height == icon.height) return;
    pixmaps.push_back({icon.width, icon.height, rgba_to_argb32_network_order(icon.rgba)});
  };
  // Slot 0 holds the normal look, slot 1 the paused one and slot 2 the quiet one.
  add(m_looks[0], spec.icon);
  for (const Icon& icon : spec.icon_sizes) add(m_looks[0], icon);
  for (const Icon& icon : spec.paused_sizes) add(m_looks[1], icon);
  for (const Icon& icon : spec.quiet_sizes) add(m_looks[2], icon);
  for (auto& pixmaps : m_looks) {
    // A look without usable pictures of its own borrows the normal ones. With none there either it
    // stays empty, and hosts get an empty array.
    if (pixmaps.empty()) pixmaps = m_looks[0];
    // Smallest area first: 22 x 22 (484) comes before 44 x 44 (1936).
    std::sort(pixmaps.begin(), pixmaps.end(),
              [](const Pixmap& a, const Pixmap& b) { return a.width * a.height < b.width * b.height; });
  }
}

// Exports the object and the menu before asking for the bus name, so a host that learns of the
// name finds both in place. Only a failed object export makes this fail; trouble with the name or
// the watcher arrives later through the callbacks. On that failure the destructor runs with the
// later ids still unset and skips them.
Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(GDBusConnection* bus,
                                                                       const TrayIconSpec& spec,
                                                                       Callbacks callbacks,
                                                                       std::shared_ptr<Console> console,
                                                                       std::string icon_name) {
  std::unique_ptr<StatusNotifierItem> item(
      new StatusNotifierItem(bus, spec, std::move(callbacks), std::move(console), std::move(icon_name)));
  if (auto exported = item->export_item(); !exported) return forward_error(exported);
  item->export_menu(spec.menu);
  item->m_name_id = g_bus_own_name_on_connection(
      item->m_bus.get(), item->m_bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      &StatusNotifierItem::on_name_acquired, &StatusNotifierItem::on_name_lost, item.get(), nullptr);
  // No signal name is given, so every signal of the watcher's interface at that path arrives, and
  // on_watcher_signal() picks out the two it needs.
  item->m_signal_id = g_dbus_connection_signal_subscribe(
      item->m_bus.get(), kWatcherName, kWatcherName, nullptr, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &StatusNotifierItem::on_watcher_signal, item.get(), nullptr);
  // One of the two handlers is called even when nobody owns the name at the start, which is how
  // the item learns that there is no watcher.
  item->m_watch_id =
      g_bus_watch_name_on_connection(item->m_bus.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     &StatusNotifierItem::on_watcher_appeared,
                                     &StatusNotifierItem::on_watcher_vanished, item.get(), nullptr);
  return item;
}

// Calls in flight are cancelled first, since their reply handlers capture `this`. An id of 0 means
// that step was never reached.
StatusNotifierItem::~StatusNotifierItem() {
  g_cancellable_cancel(m_cancellable.get());
  if (m_watch_id) g_bus_unwatch_name(m_watch_id);
  if (m_signal_id) g_dbus_connection_signal_unsubscribe(m_bus.get(), m_signal_id);
  if (m_name_id) g_bus_unown_name(m_name_id);
  if (m_object_id) g_dbus_connection_unregister_object(m_bus.get(), m_object_id);
  // Someone else may still hold a reference to a menu entry, so the handlers that carry `this` are
  // cut off explicitly. The list belongs to the root and must not be freed here.
  if (m_menu_root) {
    GList* children = dbusmenu_menuitem_get_children(m_menu_root.get());
    for (GList* c = children; c; c = c->next) g_signal_handlers_disconnect_by_data(c->data, this);
  }
}

Result<void> StatusNotifierItem::export_item() {
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
  if (!node) return make_error(GErrorPtr(error)->message);
  // There is no setter because every property in the description is read-only.
  static const GDBusInterfaceVTable vtable = {
      &StatusNotifierItem::on_method_call, &StatusNotifierItem::on_get_property, nullptr, {}};
  m_object_id = g_dbus_connection_register_object(m_bus.get(), kObjectPath, node->interfaces[0], &vtable,
                                                  this, nullptr, &error);
  // The connection keeps its own reference to the interface, so the parsed node can go whether or
  // not the registration worked.
  g_dbus_node_info_unref(node);
  if (!m_object_id)
    return make_error(std::string("cannot export the tray icon on the session bus: ") +
                      GErrorPtr(error)->message);
  return {};
}

// Builds a flat menu under one root. Each entry that is not a separator carries a copy of its
// item's id, which is how on_menu_item_activated() and set_item_enabled() get from an entry back
// to the item.
void StatusNotifierItem::export_menu(const Menu& menu) {
  m_menu_server.reset(dbusmenu_server_new(kMenuPath));
  m_menu_root.reset(dbusmenu_menuitem_new());
  for (const MenuItem& item : menu.items()) {
    DbusmenuMenuitem* entry = dbusmenu_menuitem_new();
    if (item.separator) {
      // A separator gets no id and no handler, so lookups by id pass over it.
      dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
      dbusmenu_menuitem_child_append(m_menu_root.get(), entry);
      g_object_unref(entry);
      continue;
    }
    dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_LABEL, menu_label(item.label).c_str());
    dbusmenu_menuitem_property_set_bool(entry, DBUSMENU_MENUITEM_PROP_ENABLED, item.enabled);
    g_object_set_data_full(G_OBJECT(entry), "hoonk-menu-id", g_strdup(item.id.c_str()), g_free);
    g_signal_connect(entry, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                     G_CALLBACK(&StatusNotifierItem::on_menu_item_activated), this);
    dbusmenu_menuitem_child_append(m_menu_root.get(), entry);
    g_object_unref(entry);  // the root holds it
  }
  // Set once the root is filled, so the server is handed the finished menu.
  dbusmenu_server_set_root(m_menu_server.get(), m_menu_root.get());
}

// Changes every entry with this id; an unknown id changes nothing. The menu server passes the new
// property on to its clients.
void StatusNotifierItem::set_item_enabled(const std::string& id, bool enabled) {
  if (!m_menu_root) return;
  for (GList* c = dbusmenu_menuitem_get_children(m_menu_root.get()); c; c = c->next) {
    auto* entry = static_cast<DbusmenuMenuitem*>(c->data);
    const char* entry_id = static_cast<const char*>(g_object_get_data(G_OBJECT(entry), "hoonk-menu-id"));
    if (entry_id && id == entry_id)
      dbusmenu_menuitem_property_set_bool(entry, DBUSMENU_MENUITEM_PROP_ENABLED, enabled);
  }
}

// NewToolTip carries no text: hosts react by reading ToolTip again, so the text must be stored
// before the signal goes out. Setting the same text again sends nothing.
void StatusNotifierItem::set_tooltip(const std::string& text) {
  if (text == m_tooltip) return;
  m_tooltip = text;
  if (m_object_id)
    g_dbus_connection_emit_signal(m_bus.get(), nullptr, kObjectPath, kItemInterface, "NewToolTip", nullptr,
                                  nullptr);
}

void StatusNotifierItem::set_look(TrayLook look, TrayAttention attention, std::string icon_name) {
  // Both comparisons must come before the members are overwritten, or no change would ever be
  // seen.
  const bool new_icon = look != m_look || icon_name != m_icon_name;
  const bool new_status = attention != m_attention;
  m_look = look;
  m_attention = attention;
  m_icon_name = std::move(icon_name);
  if (!m_object_id) return;
  if (new_icon)
    g_dbus_connection_emit_signal(m_bus.get(), nullptr, kObjectPath, kItemInterface, "NewIcon", nullptr, nullptr);
  // Unlike NewIcon, this signal carries the value itself, so its strings must stay the same as
  // those of the Status property.
  if (new_status)
    g_dbus_connection_emit_signal(m_bus.get(), nullptr, kObjectPath, kItemInterface, "NewStatus",
                                  g_variant_new("(s)", attention == TrayAttention::Yes ? "NeedsAttention" : "Active"),
                                  nullptr);
}

void StatusNotifierItem::on_menu_item_activated(DbusmenuMenuitem* item, guint, gpointer self) {
  auto* sni = static_cast<StatusNotifierItem*>(self);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "hoonk-menu-id"));
  if (id && sni->m_callbacks.menu_item) sni->m_callbacks.menu_item(id);
}

void StatusNotifierItem::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar* method, GVariant* parameters,
                                        GDBusMethodInvocation* invocation, gpointer self) {
  auto* sni = static_cast<StatusNotifierItem*>(self);
  // Reply first: a handler may end the application.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  std::string name = method;
  // Scroll's arguments are an integer and a string, so it has to leave before they are unpacked as
  // two integers.
  if (name == "Scroll") return;
  gint x = 0, y = 0;
  g_variant_get(parameters, "(ii)", &x, &y);
  TrayIconEvent event{.kind = TrayIconEvent::Kind::Click,
                      .id = sni->m_id,
                      .position = {static_cast<double>(x), static_cast<double>(y)},
                      .button_state = MouseButtonState::Up};
  if (name == "Activate") {
    event.button = MouseButton::Left;
  } else if (name == "SecondaryActivate") {
    event.button = MouseButton::Middle;
  } else if (name == "ContextMenu") {
    event.button = MouseButton::Right;
  } else {
    return;
  }
  // ContextMenu makes both calls, the right click first and then the menu, in the same order as
  // the XEmbed icon's popup handler.
  if (sni->m_callbacks.icon_event) sni->m_callbacks.icon_event(event);
  if (name == "ContextMenu" && sni->m_callbacks.context_menu) sni->m_callbacks.context_menu();
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                              const gchar* property, GError** error, gpointer self) {
  auto* sni = static_cast<StatusNotifierItem*>(self);
  std::string name = property;
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  // Hosts see the application's id here; the icon's own id goes into the bus name and the click
  // events.
  if (name == "Id") return g_variant_new_string(sni->m_app_id.c_str());
  if (name == "Title") return g_variant_new_string(sni->m_title.c_str());
  if (name == "Status")
    return g_variant_new_string(sni->m_attention == TrayAttention::Yes ? "NeedsAttention" : "Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  // While an alarm sounds the attention icon is the picture itself: hosts that swap to it show no stranger.
  if (name == "IconName" || name == "AttentionIconName") return g_variant_new_string(sni->m_icon_name.c_str());
  if (name == "OverlayIconName" || name == "AttentionMovieName" || name == "IconThemePath")
    return g_variant_new_string("");
  if (name == "IconPixmap" || name == "AttentionIconPixmap") {
    std::vector<GVariant*> pixmaps;
    for (const Pixmap& p : sni->pixmaps()) {
      // The bytes are copied into the variant, so the reply does not depend on the stored
      // pictures. The "@" in the next format passes this finished array as it is.
      GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, p.argb.data(), p.argb.size(), 1);
      pixmaps.push_back(g_variant_new("(ii@ay)", p.width, p.height, bytes));
    }
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), pixmaps.data(), pixmaps.size());
  }
  if (name == "OverlayIconPixmap") return empty_pixmaps();
  // Hosts show the title in bold and the text under it; the icon they show already.
  if (name == "ToolTip")
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), sni->m_title.c_str(), sni->m_tooltip.c_str());
  // FALSE tells hosts that a left click should call Activate instead of opening the menu.
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  // A null return must come with an error set. This is reached only if a property is added to the
  // description without a branch above.
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

// The name and the watcher can come in either order: whichever is second gets through the guard in
// try_register().
void StatusNotifierItem::on_name_acquired(GDBusConnection*, const gchar*, gpointer self) {
  auto* sni = static_cast<StatusNotifierItem*>(self);
  sni->m_name_owned = true;
  sni->try_register();
}

// Also called when the name could not be acquired at all. The item then counts as not registered
// until on_name_acquired() runs.
void StatusNotifierItem::on_name_lost(GDBusConnection*, const gchar*, gpointer self) {
  auto* sni = static_cast<StatusNotifierItem*>(self);
  sni->m_name_owned = false;
  sni->set_state(false, sni->m_host_registered);
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner,
                                             gpointer self) {
  auto* sni = static_cast<StatusNotifierItem*>(self);
  sni->m_watch_answered = true;
  // This is the watcher's unique bus name. A restarted watcher has a different one, say :1.57
  // after :1.40, which is how replies meant for the old one are recognised.
  sni->m_watcher_owner = owner;
  // A reply from the previous watcher will be ignored and so cannot clear this flag; left set, it
  // would block try_register() for good.
  sni->m_registering = false;
  sni->m_asking_host = false;
  // Not said yet: whether the item is shown is known once the watcher has answered.
  sni->m_registered = false;
  sni->m_host_registered = false;
  sni->try_register();
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* sni = static_cast<StatusNotifierItem*>(self);
  sni->m_watch_answered = true;
  // With no owner, try_register() does nothing and replies still on their way no longer match. The
  // set_state() below then lets the XEmbed fallback step in.
  sni->m_watcher_owner.clear();
  sni->m_registering = false;
  sni->m_asking_host = false;
  sni->set_state(false, false);
}

void StatusNotifierItem::on_watcher_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                           const gchar* signal, GVariant*, gpointer self) {
  auto* sni = static_cast<StatusNotifierItem*>(self);
  std::string name = signal;
  // The signal is only a reason to ask again: one host leaving does not mean that none is left.
  // Before registration there is no need, as a successful registration asks anyway.
  if (sni->m_registered &&
      (name == "StatusNotifierHostRegistered" || name == "StatusNotifierHostUnregistered"))
    sni->ask_host_registered();
}

// Answers for a watcher that has gone since are ignored; calls of an item that is gone are cancelled.
void StatusNotifierItem::try_register() {
  // Needs the item's own name and a watcher, and lets one registration through at a time, so its
  // callers need not check anything first.
  if (!m_name_owned || m_watcher_owner.empty() || m_registering || m_registered) return;
  m_registering = true;
  call_dbus(
      m_bus.get(), {m_watcher_owner, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem"},
      g_variant_new("(s)", m_bus_name.c_str()), m_cancellable.get(),
      [this, watcher_owner = m_watcher_owner](DBusReply reply) {
        if (watcher_owner != m_watcher_owner) return;
        m_registering = false;
        if (!reply) {
          m_console->err(m_title + ": the tray did not take the icon: " + reply.error());
          return set_state(false, false);
        }
        // Set directly and not through set_state(), so the owner is not told until the host's
        // presence is known and the fallback does not change on half an answer.
        m_registered = true;
        ask_host_registered();
      },
      {nullptr, kDBusCallTimeout, G_DBUS_CALL_FLAGS_NONE});
}

// Reads the watcher's property afresh, both after registering and whenever a host comes or goes.
void StatusNotifierItem::ask_host_registered() {
  m_asking_host = true;
  call_dbus(
      m_bus.get(), {m_watcher_owner, kWatcherPath, "org.freedesktop.DBus.Properties", "Get"},
      g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"), m_cancellable.get(),
      [this, watcher_owner = m_watcher_owner](DBusReply reply) {
        // A watcher that cannot say is taken at its word that someone shows the items it keeps.
        bool host = true;
        if (reply) {
          // The reply is a tuple holding a variant that holds the boolean, hence two steps of
          // unwrapping. A value of another type leaves `host` true.
          GVariantPtr value(g_variant_get_child_value(reply.value().get(), 0));
          GVariantPtr inner(g_variant_get_variant(value.get()));
          if (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_BOOLEAN))
            host = g_variant_get_boolean(inner.get());
        }
        if (watcher_owner != m_watcher_owner) return;
        m_asking_host = false;
        // The item's name may have been lost while the question was out; a late answer must not
        // mark the item registered again.
        if (m_registered) set_state(true, host);
      },
      {G_VARIANT_TYPE("(v)"), kDBusCallTimeout, G_DBUS_CALL_FLAGS_NONE});
}

// Both members are stored before the callback, because the owner reads the item's state back from
// inside it. It is called even when nothing changed, so the owner has to cope with repeats.
void StatusNotifierItem::set_state(bool registered, bool host_registered) {
  m_registered = registered;
  m_host_registered = host_registered;
  if (m_callbacks.shown_changed) m_callbacks.shown_changed();
}

}  // namespace hoonk::linux
