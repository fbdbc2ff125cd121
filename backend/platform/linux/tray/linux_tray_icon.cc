#include "platform/linux/tray/linux_tray_icon.h"

#include <gdk/gdkx.h>

#include "platform/linux/tray/status_notifier_item.h"
#include "platform/linux/tray/xembed_tray_probe.h"

// GtkStatusIcon is deprecated in GTK 3 but is the only way into the XEmbed trays that still exist on X11.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace hoonk::linux {

namespace {

// The application's icon in the user's icon theme, where the package installed it: hosts that draw themed
// icons then draw it at their own size. Empty when it is not installed (a build run from its folder).
std::string installed_icon_name(const std::string& app_id) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  return theme && !app_id.empty() && gtk_icon_theme_has_icon(theme, app_id.c_str()) ? app_id : std::string();
}

// The biggest image we have of `look`: GtkStatusIcon scales it to the tray's size, and scaling down stays sharp.
const Icon& largest(const TrayIconSpec& spec, TrayLook look = TrayLook::Normal) {
  const std::vector<Icon>& sizes = look == TrayLook::Paused && !spec.paused_sizes.empty() ? spec.paused_sizes
                                   : look == TrayLook::Quiet && !spec.quiet_sizes.empty() ? spec.quiet_sizes
                                                                                         : spec.icon_sizes;
  const Icon* best = look == TrayLook::Normal || &sizes == &spec.icon_sizes ? &spec.icon : &sizes.front();
  for (const Icon& icon : sizes)
    if (icon.width * icon.height > best->width * best->height &&
        icon.rgba.size() == static_cast<std::size_t>(icon.width) * icon.height * 4)
      best = &icon;
  return *best;
}

}  // namespace

LinuxTrayIcon::LinuxTrayIcon(const TrayIconSpec& spec, TrayHost& host, std::shared_ptr<Console> console,
                             NoBusNotice notice)
    : m_host(host),
      m_console(std::move(console)),
      m_spec(spec),
      m_icon_name(installed_icon_name(spec.app_id)),
      m_cancellable(g_cancellable_new()),
      m_no_bus_notice(notice) {}

Result<std::unique_ptr<LinuxTrayIcon>> LinuxTrayIcon::create(const TrayIconSpec& spec, TrayHost& host,
                                                             std::shared_ptr<Console> console,
                                                             NoBusNotice notice) {
  std::unique_ptr<LinuxTrayIcon> icon(new LinuxTrayIcon(spec, host, std::move(console), notice));
  icon->build_menu(spec.menu);
  // The bus is reached in the background: a session bus that is slow to answer must not hold the window up.
  // Until it answers, the XEmbed fallback waits too, so no tray ever shows two icons.
  icon->m_bus_pending = true;
  g_bus_get(G_BUS_TYPE_SESSION, icon->m_cancellable.get(), &LinuxTrayIcon::on_bus_ready, icon.get());
  icon->m_check_id =
      g_timeout_add_seconds(kNoTrayNoticeSeconds, &LinuxTrayIcon::on_no_tray_check, icon.get());
  return icon;
}

void LinuxTrayIcon::on_bus_ready(GObject*, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, &error));
  // Cancelled: the icon is gone, and `self` with it.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return g_error_free(error);
  auto* icon = static_cast<LinuxTrayIcon*>(self);
  icon->m_bus_pending = false;
  if (!bus) {
    if (icon->m_no_bus_notice == NoBusNotice::Say)
      icon->m_console->err(std::string("No session bus (") + (error ? error->message : "unknown error") +
                           "): the tray can only use an XEmbed tray");
    if (error) g_error_free(error);
    return icon->update_fallback();
  }
  icon->start_status_notifier_item(bus.get());
}

void LinuxTrayIcon::start_status_notifier_item(GDBusConnection* bus) {
  StatusNotifierItem::Callbacks callbacks{
      .icon_event = [this](const TrayIconEvent& event) { m_host.on_tray_icon_event(event); },
      .menu_item = [this](const std::string& id) { m_host.on_tray_menu_event(MenuEvent{id}); },
      .context_menu = [this] { popup_menu(nullptr); },
      .shown_changed = [this] { update_fallback(); },
  };
  auto sni = StatusNotifierItem::create(bus, m_spec, std::move(callbacks), m_console, m_icon_name);
  if (sni) {
    m_sni = std::move(sni).value();
    m_sni->set_tooltip(m_tooltip);
    m_sni->set_look(m_look, m_attention, look_icon_name());
  } else {
    m_console->err(m_spec.title + ": " + sni.error());
  }
  // With an item, the fallback waits for the watcher's answer (or its absence), which comes within moments.
  if (!m_sni) update_fallback();
}

LinuxTrayIcon::~LinuxTrayIcon() {
  g_cancellable_cancel(m_cancellable.get());
  if (m_check_id) g_source_remove(m_check_id);
  m_sni.reset();
  if (m_status_icon) {
    g_signal_handlers_disconnect_by_data(m_status_icon, this);
    gtk_status_icon_set_visible(m_status_icon, FALSE);
    g_object_unref(m_status_icon);
  }
  if (m_menu) {
    gtk_widget_destroy(m_menu);
    g_object_unref(m_menu);
  }
}

void LinuxTrayIcon::build_menu(const Menu& menu) {
  m_menu = gtk_menu_new();
  g_object_ref_sink(m_menu);
  for (const MenuItem& item : menu.items()) {
    if (item.separator) {
      gtk_menu_shell_append(GTK_MENU_SHELL(m_menu), gtk_separator_menu_item_new());
      continue;
    }
    GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
    gtk_widget_set_sensitive(entry, item.enabled);
    g_object_set_data_full(G_OBJECT(entry), "hoonk-menu-id", g_strdup(item.id.c_str()), g_free);
    g_signal_connect(entry, "activate", G_CALLBACK(&LinuxTrayIcon::on_menu_item_activate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(m_menu), entry);
  }
  gtk_widget_show_all(m_menu);
}

void LinuxTrayIcon::set_item_enabled(const std::string& id, bool enabled) {
  (void)m_spec.menu.set_enabled(id, enabled);
  GList* entries = gtk_container_get_children(GTK_CONTAINER(m_menu));
  for (GList* e = entries; e; e = e->next) {
    const char* entry_id = static_cast<const char*>(g_object_get_data(G_OBJECT(e->data), "hoonk-menu-id"));
    if (entry_id && id == entry_id) gtk_widget_set_sensitive(GTK_WIDGET(e->data), enabled);
  }
  g_list_free(entries);
  if (m_sni) m_sni->set_item_enabled(id, enabled);
}

void LinuxTrayIcon::set_tooltip(const std::string& text) {
  m_tooltip = text;
  if (m_sni) m_sni->set_tooltip(text);
  apply_status_icon_tooltip();
}

void LinuxTrayIcon::set_look(TrayLook look, TrayAttention attention) {
  m_look = look;
  m_attention = attention;
  if (m_sni) m_sni->set_look(look, attention, look_icon_name());
  apply_status_icon_image();
}

std::string LinuxTrayIcon::look_icon_name() const {
  if (m_icon_name.empty() || m_look == TrayLook::Normal) return m_icon_name;
  // The package installs each look beside the application's icon; elsewhere the pictures carry it.
  return installed_icon_name(m_spec.app_id + (m_look == TrayLook::Paused ? "-paused" : "-quiet"));
}

void LinuxTrayIcon::apply_status_icon_image() {
  if (!m_status_icon) return;
  if (const std::string name = look_icon_name(); !name.empty()) {
    gtk_status_icon_set_from_icon_name(m_status_icon, name.c_str());
    return;
  }
  const Icon& icon = largest(m_spec, m_look);
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
  g_bytes_unref(bytes);
  gtk_status_icon_set_from_pixbuf(m_status_icon, pixbuf);
  g_object_unref(pixbuf);
}

void LinuxTrayIcon::apply_status_icon_tooltip() {
  if (!m_status_icon) return;
  const std::string text = m_tooltip.empty() ? m_spec.title : m_spec.title + "\n" + m_tooltip;
  gtk_status_icon_set_tooltip_text(m_status_icon, text.c_str());
}

void LinuxTrayIcon::build_status_icon() {
  if (!m_icon_name.empty()) {
    m_status_icon = gtk_status_icon_new_from_icon_name(m_icon_name.c_str());
  } else {
    const Icon& icon = largest(m_spec);
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                                  icon.width * 4);
    g_bytes_unref(bytes);
    m_status_icon = gtk_status_icon_new_from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
  }
  if (m_look != TrayLook::Normal) apply_status_icon_image();
  apply_status_icon_tooltip();
  // No gtk_status_icon_set_name: setting it on a fresh icon upsets GDK's update counting (a CRITICAL on every
  // start).
  gtk_status_icon_set_title(m_status_icon, m_spec.title.c_str());
  g_signal_connect(m_status_icon, "activate", G_CALLBACK(&LinuxTrayIcon::on_status_icon_activate), this);
  g_signal_connect(m_status_icon, "popup-menu", G_CALLBACK(&LinuxTrayIcon::on_status_icon_popup), this);
}

void LinuxTrayIcon::update_fallback() {
  const bool wanted = !m_bus_pending && !(m_sni && m_sni->shown());
  // Made only once it is needed, so no tray ever shows two icons; XEmbed exists only on X11.
  if (wanted && !m_status_icon && GDK_IS_X11_DISPLAY(gdk_display_get_default()))
    build_status_icon();
  if (m_status_icon && gtk_status_icon_get_visible(m_status_icon) != wanted)
    gtk_status_icon_set_visible(m_status_icon, wanted);
}

bool LinuxTrayIcon::shown() const {
  if (m_sni && m_sni->shown()) return true;
  return m_status_icon && gtk_status_icon_get_visible(m_status_icon) &&
         gtk_status_icon_is_embedded(m_status_icon);
}

bool LinuxTrayIcon::xembed_pending() {
  if (!m_status_icon || !gtk_status_icon_get_visible(m_status_icon) ||
      gtk_status_icon_is_embedded(m_status_icon))
    return false;
  // While an XEmbed tray runs, the icon is on its way in; until the X server has said whether one does, the
  // answer is still pending too.
  if (!m_xembed_tray) {
    GdkDisplay* display = gdk_display_get_default();
    int screen = gdk_x11_screen_get_screen_number(gdk_display_get_default_screen(display));
    std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    // GTK's own tray code has interned this name already: GDK answers from its table.
    m_xembed_tray =
        std::make_unique<XembedTrayProbe>(gdk_x11_display_get_xdisplay(display),
                                          gdk_x11_get_xatom_by_name_for_display(display, selection.c_str()));
  }
  return m_xembed_tray->poll().value_or(true);
}

void LinuxTrayIcon::popup_menu(GdkEvent* trigger) {
  if (trigger) {
    gtk_menu_popup_at_pointer(GTK_MENU(m_menu), trigger);
  } else {
    // A host's request comes without an input event of ours to anchor to; this form needs none.
    gtk_menu_popup(GTK_MENU(m_menu), nullptr, nullptr, nullptr, nullptr, 0, gtk_get_current_event_time());
  }
}

void LinuxTrayIcon::on_menu_item_activate(GtkMenuItem* item, gpointer self) {
  auto* icon = static_cast<LinuxTrayIcon*>(self);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "hoonk-menu-id"));
  if (id) icon->m_host.on_tray_menu_event(MenuEvent{id});
}

void LinuxTrayIcon::on_status_icon_activate(GtkStatusIcon*, gpointer self) {
  auto* icon = static_cast<LinuxTrayIcon*>(self);
  TrayIconEvent event{.kind = TrayIconEvent::Kind::Click,
                      .id = icon->m_spec.id,
                      .button = MouseButton::Left,
                      .button_state = MouseButtonState::Down};
  GdkRectangle area{};
  if (gtk_status_icon_get_geometry(icon->m_status_icon, nullptr, &area, nullptr))
    event.rect = {{static_cast<double>(area.x), static_cast<double>(area.y)},
                  static_cast<double>(area.width),
                  static_cast<double>(area.height)};
  icon->m_host.on_tray_icon_event(event);
}

void LinuxTrayIcon::on_status_icon_popup(GtkStatusIcon*, guint, guint, gpointer self) {
  auto* icon = static_cast<LinuxTrayIcon*>(self);
  icon->m_host.on_tray_icon_event(TrayIconEvent{.kind = TrayIconEvent::Kind::Click,
                                                .id = icon->m_spec.id,
                                                .button = MouseButton::Right,
                                                .button_state = MouseButtonState::Down});
  GdkEvent* trigger = gtk_get_current_event();
  icon->popup_menu(trigger);
  if (trigger) gdk_event_free(trigger);
}

gboolean LinuxTrayIcon::on_no_tray_check(gpointer self) {
  auto* icon = static_cast<LinuxTrayIcon*>(self);
  icon->m_waited_seconds += icon->m_waited_seconds == 0 ? kNoTrayNoticeSeconds : 1;
  // A busy start can hold the answers back; no verdict before they are in.
  const bool pending =
      icon->m_bus_pending || (icon->m_sni && icon->m_sni->pending()) || icon->xembed_pending();
  if (pending && icon->m_waited_seconds < kNoTrayPatienceSeconds) {
    icon->m_check_id = g_timeout_add_seconds(1, &LinuxTrayIcon::on_no_tray_check, icon);
    return G_SOURCE_REMOVE;
  }
  icon->m_check_id = 0;
  const bool sni = icon->m_sni && icon->m_sni->shown();
  const bool xembed = icon->m_status_icon && gtk_status_icon_is_embedded(icon->m_status_icon);
  if (!sni && !xembed)
    icon->m_console->err(
        icon->m_spec.title +
        ": no system tray found (no StatusNotifierItem host on the session bus and no XEmbed "
        "tray); running without a tray icon");
  return G_SOURCE_REMOVE;
}

}  // namespace hoonk::linux

G_GNUC_END_IGNORE_DEPRECATIONS
