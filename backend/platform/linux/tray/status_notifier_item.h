// A tray icon for StatusNotifierItem hosts (KDE Plasma, GNOME with the AppIndicator extension, XFCE,
// Cinnamon, MATE, waybar and others): the item is exported on the session bus as org.kde.StatusNotifierItem,
// its menu through com.canonical.dbusmenu (libdbusmenu-glib), and it is registered with
// org.kde.StatusNotifierWatcher whenever a watcher is on the bus, again each time one appears. Main thread
// only.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/result.h"
#include "platform/linux/gobject_ptr.h"
#include "shell/tray.h"

typedef struct _DbusmenuServer DbusmenuServer;
typedef struct _DbusmenuMenuitem DbusmenuMenuitem;

namespace hoonk::linux {

class StatusNotifierItem {
 public:
  struct Callbacks {
    std::function<void(const TrayIconEvent&)>
        icon_event;  // Activate, SecondaryActivate, ContextMenu as clicks
    std::function<void(const std::string& id)> menu_item;  // an item of the exported menu was clicked
    std::function<void()> context_menu;                    // the host asks the item to show its menu itself
    std::function<void()> shown_changed;                   // shown() is known anew (it may be unchanged)
  };

  // Exports the item on `bus` (kept referenced) under the name org.kde.StatusNotifierItem-<pid>-<id>, with
  // the spec's icon at each of its sizes, and `icon_name` (the installed themed icon; empty where there is
  // none) for hosts that draw it from the icon theme. `console` takes the line said when a watcher refuses
  // the item.
  static Result<std::unique_ptr<StatusNotifierItem>> create(GDBusConnection* bus, const TrayIconSpec& spec,
                                                            Callbacks callbacks,
                                                            std::shared_ptr<Console> console,
                                                            std::string icon_name = {});
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Changes the exported item's "enabled" property; the host hears of it through dbusmenu's
  // ItemsPropertiesUpdated.
  void set_item_enabled(const std::string& id, bool enabled);
  // The ToolTip's text under the title; hosts hear of it through NewToolTip.
  void set_tooltip(const std::string& text);
  // The picture (IconPixmap from the spec's sizes for the look, IconName `icon_name`: empty where the theme has
  // no such icon) and Status, NeedsAttention while an alarm sounds; hosts hear through NewIcon and NewStatus.
  void set_look(TrayLook look, TrayAttention attention, std::string icon_name);

  // Registered with a watcher that has a host to show it.
  bool shown() const { return m_registered && m_host_registered; }
  // Whether the bus has yet to say if the item is shown: the watcher's presence, the registration or the
  // host question is still unanswered.
  bool pending() const { return !m_watch_answered || m_registering || m_asking_host; }
  const std::string& bus_name() const { return m_bus_name; }

  static constexpr const char* kObjectPath = "/StatusNotifierItem";
  static constexpr const char* kMenuPath = "/MenuBar";

 private:
  StatusNotifierItem(GDBusConnection* bus, const TrayIconSpec& spec, Callbacks callbacks,
                     std::shared_ptr<Console> console, std::string icon_name);
  Result<void> export_item();
  void export_menu(const Menu& menu);
  void try_register();
  void ask_host_registered();
  void set_state(bool registered, bool host_registered);

  static void on_method_call(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* property, GError** error,
                                   gpointer self);
  static void on_name_acquired(GDBusConnection*, const gchar* name, gpointer self);
  static void on_name_lost(GDBusConnection*, const gchar* name, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const gchar* name, gpointer self);
  static void on_watcher_signal(GDBusConnection*, const gchar* sender, const gchar* path,
                                const gchar* interface, const gchar* signal, GVariant* parameters,
                                gpointer self);
  static void on_menu_item_activated(DbusmenuMenuitem* item, guint timestamp, gpointer self);

  GObjectPtr<GDBusConnection> m_bus;
  std::shared_ptr<Console> m_console;
  std::string m_id;
  std::string m_app_id;
  std::string m_title;
  struct Pixmap {
    int width;
    int height;
    std::vector<std::uint8_t> argb;  // ARGB32, network order
  };
  // Smallest first, one of each size; one set a TrayLook (Normal, Paused, Quiet), the spec's icon where a look
  // has no pictures of its own.
  std::vector<Pixmap> m_looks[3];
  TrayLook m_look = TrayLook::Normal;
  TrayAttention m_attention = TrayAttention::No;
  const std::vector<Pixmap>& pixmaps() const { return m_looks[static_cast<int>(m_look)]; }
  std::string m_icon_name;
  std::string m_tooltip;
  Callbacks m_callbacks;
  std::string m_bus_name;

  guint m_object_id = 0;
  guint m_name_id = 0;
  guint m_watch_id = 0;
  guint m_signal_id = 0;
  GObjectPtr<GCancellable> m_cancellable;
  GObjectPtr<DbusmenuServer> m_menu_server;
  GObjectPtr<DbusmenuMenuitem> m_menu_root;

  bool m_name_owned = false;
  std::string m_watcher_owner;  // empty while no watcher is on the bus
  bool m_watch_answered = false;
  bool m_registering = false;
  bool m_asking_host = false;
  bool m_registered = false;
  bool m_host_registered = false;
};

}  // namespace hoonk::linux
