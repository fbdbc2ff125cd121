// Tray icons as the GUI-free core sees them: a menu of plain items, an image, and two handlers, one for
// activations of the menu's items and one for events of the icon itself (clicks, the pointer passing over
// it). The platform draws the icon and its menu and decides how the menu opens. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/config.h"

namespace hoonk {

class App;

struct MenuItem {
  enum class State { Enabled, Disabled };

  std::string id;
  std::string label;
  bool enabled = true;
  std::optional<std::string> accelerator;  // a keyboard shortcut such as "CmdOrCtrl+Q"
  // A line between groups of items: no id, no label, never activated.
  bool separator = false;

  // An item needs an id to be told apart and a label to be shown.
  static Result<MenuItem> create(std::string id, std::string label, State state,
                                 std::optional<std::string> accelerator);
  static MenuItem make_separator() { return MenuItem{.enabled = false, .separator = true}; }
};

// A flat menu: items in the order they were appended. Ids are unique, so an activation names one item;
// separators have none.
class Menu {
 public:
  Result<void> append(MenuItem item);
  const std::vector<MenuItem>& items() const { return m_items; }
  // An error when no item has this id.
  Result<void> set_enabled(std::string_view id, bool enabled);

 private:
  std::vector<MenuItem> m_items;
};

struct MenuEvent {
  std::string id;  // the activated item's id
};

struct ScreenPoint {
  double x = 0;
  double y = 0;
};
struct ScreenRect {
  ScreenPoint position;
  double width = 0;
  double height = 0;
};

enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Up, Down };

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  std::string id;        // the icon's id
  ScreenPoint position;  // of the pointer, physical pixels; 0,0 where the desktop does not say
  ScreenRect rect;       // of the icon, where the desktop says
  MouseButton button = MouseButton::Left;                // clicks only
  MouseButtonState button_state = MouseButtonState::Up;  // clicks only
};

// Which picture the icon shows: Hoonk watching (the application's icon), paused, or kept quiet by something.
enum class TrayLook { Normal, Paused, Quiet };
// Whether the icon asks for the user's attention (an alarm sounds): hosts that follow it make it stand out.
enum class TrayAttention { No, Yes };

// What the platform needs to put an icon in the tray.
struct TrayIconSpec {
  std::string id;      // unique among the app's icons
  std::string app_id;  // the application's reverse-domain identifier
  std::string title;   // the application's name, for trays that list their icons by name
  Icon icon;
  Menu menu;
  // The same image drawn at other sizes, for trays that ask for a size of their own (HiDPI, big panels).
  std::vector<Icon> icon_sizes;
  // The pictures for TrayLook::Paused and TrayLook::Quiet at the same sizes; empty: the icon above stays.
  std::vector<Icon> paused_sizes;
  std::vector<Icon> quiet_sizes;
};

// What a platform tray icon reports back. Main thread.
class TrayHost {
 public:
  virtual ~TrayHost() = default;
  virtual void on_tray_menu_event(const MenuEvent& event) = 0;
  virtual void on_tray_icon_event(const TrayIconEvent& event) = 0;
};

// The platform's side of one icon. Destroying it takes the icon out of the tray.
class PlatformTrayIcon {
 public:
  virtual ~PlatformTrayIcon() = default;
  // Greys an item of the menu out or makes it choosable again, in the menu shown now if one is open. The id
  // is one of the spec's items.
  virtual void set_item_enabled(const std::string& id, bool enabled) = 0;
  // The text shown when the pointer rests on the icon, under the application's name; empty: the name alone.
  virtual void set_tooltip(const std::string& text) = 0;
  // The picture and whether the icon asks for attention. Platforms without either keep this.
  virtual void set_look(TrayLook, TrayAttention) {}
  // A tray shows the icon now, so a hidden window can be brought back through it. Platforms whose icons are
  // always shown keep this.
  virtual bool shown() const { return true; }
};

class TrayIcon;
using MenuEventHandler = std::function<void(App&, const MenuEvent&)>;
using TrayIconEventHandler = std::function<void(TrayIcon&, const TrayIconEvent&)>;

// An icon registered with the app; it stays until the app ends. Handlers reach the app through it.
class TrayIcon final : private TrayHost {
 public:
  TrayIcon(App& app, std::string id, MenuEventHandler on_menu, TrayIconEventHandler on_icon);
  ~TrayIcon() override;
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  const std::string& id() const { return m_id; }
  App& app() { return m_app; }
  TrayHost& host() { return *this; }
  void attach(std::unique_ptr<PlatformTrayIcon> platform_icon, Menu menu) {
    m_platform_icon = std::move(platform_icon);
    m_menu = std::move(menu);
  }

  // The menu as it stands, with each item's enabled state.
  const Menu& menu() const { return m_menu; }
  // An error when the menu has no item with this id; a state it already has changes nothing.
  Result<void> set_item_enabled(std::string_view id, bool enabled);
  // The text under the application's name in the icon's tooltip; the same text again changes nothing.
  void set_tooltip(std::string text);
  const std::string& tooltip() const { return m_tooltip; }
  // The picture and the call for attention; the same again changes nothing.
  void set_look(TrayLook look, TrayAttention attention);
  TrayLook look() const { return m_look; }
  TrayAttention attention() const { return m_attention; }
  // A tray shows this icon now (desktops gain and lose trays while Hoonk runs).
  bool shown() const { return m_platform_icon && m_platform_icon->shown(); }

 private:
  void on_tray_menu_event(const MenuEvent& event) override;
  void on_tray_icon_event(const TrayIconEvent& event) override;

  App& m_app;
  std::string m_id;
  MenuEventHandler m_on_menu;
  TrayIconEventHandler m_on_icon;
  std::unique_ptr<PlatformTrayIcon> m_platform_icon;
  Menu m_menu;
  std::string m_tooltip;
  TrayLook m_look = TrayLook::Normal;
  TrayAttention m_attention = TrayAttention::No;
};

// Gathers an icon's parts, then creates it through the platform and registers it with the app.
class TrayIconBuilder {
 public:
  TrayIconBuilder& menu(Menu menu);
  TrayIconBuilder& icon(Icon icon);
  // The same image at other sizes; images whose bytes do not fit their size are left out.
  TrayIconBuilder& icon_sizes(std::vector<Icon> icons);
  // The pictures for the paused and the quiet look; images whose bytes do not fit their size are left out.
  TrayIconBuilder& look_sizes(std::vector<Icon> paused, std::vector<Icon> quiet);
  TrayIconBuilder& on_menu_event(MenuEventHandler handler);
  TrayIconBuilder& on_tray_icon_event(TrayIconEventHandler handler);
  // The registered icon, owned by the app; an error when the image is missing or the platform fails.
  Result<TrayIcon*> build(App& app);

 private:
  Menu m_menu;
  std::optional<Icon> m_icon;
  std::vector<Icon> m_icon_sizes;
  std::vector<Icon> m_paused_sizes;
  std::vector<Icon> m_quiet_sizes;
  MenuEventHandler m_on_menu;
  TrayIconEventHandler m_on_icon;
};

}  // namespace hoonk
