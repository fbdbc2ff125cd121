#include "app/tray.h"

#include "config/app_config.h"

namespace hoonk {

Result<TrayIcon*> build_tray(App& app, std::shared_ptr<Console> console) {
  // Made in the order Quit, Show; shown in the order Show, Quit.
  auto quit = MenuItem::create("quit", "Quit", MenuItem::State::Enabled, std::nullopt);
  if (!quit) return forward_error(quit);
  auto show = MenuItem::create("show", "Show", MenuItem::State::Enabled, std::nullopt);
  if (!show) return forward_error(show);
  Menu menu;
  if (auto ok = menu.append(std::move(show).value()); !ok) return forward_error(ok);
  if (auto ok = menu.append(std::move(quit).value()); !ok) return forward_error(ok);

  const Icon& icon = app.config().default_icon;
  if (icon.rgba.empty()) return make_error("the configuration has no default window icon");
  return TrayIconBuilder()
      .menu(std::move(menu))
      .icon(icon)
      .on_menu_event(handle_tray_menu_event)
      .on_tray_icon_event([console](TrayIcon& tray, const TrayIconEvent& event) {
        handle_tray_icon_event(tray, event, *console);
      })
      .build(app);
}

void handle_tray_menu_event(App& app, const MenuEvent& event) {
  if (event.id == "quit") {
    app.exit(0);
  } else if (event.id == "show") {
    if (Window* window = app.get_window(kMainWindowLabel)) window->show_restore_focus();
  }
}

void handle_tray_icon_event(TrayIcon& tray, const TrayIconEvent& event, Console& console) {
  // The button state is not looked at: a press and a release each toggle.
  if (event.kind != TrayIconEvent::Kind::Click || event.button != MouseButton::Left) return;
  console.out("Tray Left Clicked");
  Window* window = tray.app().get_window(kMainWindowLabel);
  if (!window) return;
  // A minimized window (closed while no tray showed the icon) is brought back like a hidden one.
  auto visible = window->is_visible();
  auto facts = window->facts();
  if (visible && visible.value() && !(facts && facts.value().minimized)) {
    console.out("Hiding window");
    (void)window->hide();
  } else {
    console.out("Showing window");
    window->show_restore_focus();
  }
}

}  // namespace hoonk
