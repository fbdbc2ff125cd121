// A tray icon on Linux desktops. It is a StatusNotifierItem whenever a watcher with a host is on the session
// bus (status_notifier_item.h); while none is, on X11 it falls back to an XEmbed icon (GtkStatusIcon) for the
// trays that embed one. A left click is a click of the left button; the right button, or a host's request,
// opens a menu of the icon's items. Where neither kind of tray shows the icon, one line on the console
// says so and the application carries on without it. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "base/console.h"
#include "base/result.h"
#include "platform/linux/gobject_ptr.h"
#include "shell/tray.h"

namespace hoonk::linux {

class StatusNotifierItem;
class XembedTrayProbe;

class LinuxTrayIcon final : public PlatformTrayIcon {
 public:
  // Whether a missing session bus is still to be said on standard error, or the platform has said it already.
  enum class NoBusNotice { Say, AlreadySaid };

  // Connects to the session bus without waiting for it; with no session bus only the XEmbed icon is tried.
  static Result<std::unique_ptr<LinuxTrayIcon>> create(const TrayIconSpec& spec, TrayHost& host,
                                                       std::shared_ptr<Console> console,
                                                       NoBusNotice notice = NoBusNotice::Say);
  ~LinuxTrayIcon() override;

  // In the XEmbed icon's menu and the StatusNotifierItem's exported one alike, and in an item made later.
  void set_item_enabled(const std::string& id, bool enabled) override;
  // The StatusNotifierItem's ToolTip and the XEmbed icon's tooltip alike.
  void set_tooltip(const std::string& text) override;
  // The StatusNotifierItem's picture and Status, and the XEmbed icon's picture, alike.
  void set_look(TrayLook look, TrayAttention attention) override;

  // A StatusNotifierItem host shows the item, or an XEmbed tray has taken the icon in.
  bool shown() const override;

  // How long the icon may take to find a tray before the application says it has none; while the bus has yet
  // to answer, the notice waits a second at a time, up to kNoTrayPatienceSeconds in all.
  static constexpr guint kNoTrayNoticeSeconds = 3;
  static constexpr guint kNoTrayPatienceSeconds = 30;

 private:
  LinuxTrayIcon(const TrayIconSpec& spec, TrayHost& host, std::shared_ptr<Console> console,
                NoBusNotice notice);
  static void on_bus_ready(GObject*, GAsyncResult* result, gpointer self);
  void start_status_notifier_item(GDBusConnection* bus);
  void build_menu(const Menu& menu);
  void build_status_icon();
  void apply_status_icon_tooltip();
  // Shows the XEmbed icon exactly while no StatusNotifierItem host shows the item.
  void update_fallback();
  void popup_menu(GdkEvent* trigger);
  // The XEmbed icon is shown and a tray is there (or the X server has yet to say), but it has not been taken
  // in yet.
  bool xembed_pending();

  static void on_menu_item_activate(GtkMenuItem* item, gpointer self);
  static void on_status_icon_activate(GtkStatusIcon*, gpointer self);
  static void on_status_icon_popup(GtkStatusIcon*, guint button, guint time, gpointer self);
  static gboolean on_no_tray_check(gpointer self);

  TrayHost& m_host;
  std::shared_ptr<Console> m_console;
  TrayIconSpec m_spec;
  std::string m_icon_name;  // the installed themed icon, or empty
  TrayLook m_look = TrayLook::Normal;
  TrayAttention m_attention = TrayAttention::No;
  // The installed themed icon of the look now shown, or empty.
  std::string look_icon_name() const;
  void apply_status_icon_image();
  std::string m_tooltip;
  std::unique_ptr<StatusNotifierItem> m_sni;
  GtkStatusIcon* m_status_icon = nullptr;
  std::unique_ptr<XembedTrayProbe> m_xembed_tray;  // made on the first check
  GtkWidget* m_menu = nullptr;
  guint m_check_id = 0;
  guint m_waited_seconds = 0;
  bool m_bus_pending = false;  // the session bus has yet to answer
  GObjectPtr<GCancellable> m_cancellable;
  NoBusNotice m_no_bus_notice;
};

}  // namespace hoonk::linux
