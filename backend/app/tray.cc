#include "app/tray.h"

#include <cmath>

#include "base/translate.h"
#include "config/app_config.h"

namespace hoonk {

namespace {

bool is_pause_item(std::string_view id) {
  for (const char* pause : kPauseItemIds)
    if (id == pause) return true;
  return id == kResumeItemId;
}

}  // namespace

void PauseItems::attach(TrayIcon& tray) {
  m_tray = &tray;
  apply();
}

void PauseItems::set_paused(bool paused, std::optional<std::int64_t> until) {
  m_paused = paused;
  apply();
  for (auto& listener : m_listeners) listener(paused, paused ? until : std::nullopt);
}

void PauseItems::set_tooltip(std::string text) {
  m_tooltip = std::move(text);
  apply();
}

void PauseItems::apply() {
  if (!m_tray) return;
  m_tray->set_tooltip(m_tooltip);
  // The ids are the menu's own: these cannot fail.
  for (const char* id : kPauseItemIds) (void)m_tray->set_item_enabled(id, !m_paused);
  (void)m_tray->set_item_enabled(kResumeItemId, m_paused);
}

std::optional<Reply> run_tray_command(std::string_view cmd, const json& args, PauseItems& items) {
  if (cmd != "set_pause_state") return std::nullopt;
  auto paused = args.find("paused");
  if (paused == args.end()) return Reply(make_error(invalid_argument(cmd, "paused", "missing")));
  if (!paused->is_boolean())
    return Reply(make_error(invalid_argument(
        cmd, "paused", std::string("invalid type: ") + paused->type_name() + ", expected a boolean")));
  std::optional<std::int64_t> end;
  if (auto until = args.find("until"); until != args.end() && !until->is_null()) {
    if (!until->is_number())
      return Reply(make_error(invalid_argument(
          cmd, "until", std::string("invalid type: ") + until->type_name() + ", expected a number or null")));
    const double ms = until->get<double>();
    // Beyond any date a clock shows: taken as a pause without a known end, as before ends were read.
    if (std::abs(ms) < 1e15) end = std::llround(ms);
  }
  std::optional<std::string> tooltip;
  if (auto text = args.find("tooltip"); text != args.end() && !text->is_null()) {
    if (!text->is_string())
      return Reply(make_error(invalid_argument(
          cmd, "tooltip", std::string("invalid type: ") + text->type_name() + ", expected a string")));
    tooltip = text->get<std::string>();
    if (tooltip->size() > kMaxTooltipBytes)
      return Reply(make_error(invalid_argument(cmd, "tooltip",
                                               "longer than " + std::to_string(kMaxTooltipBytes) + " bytes")));
  }
  if (tooltip) items.set_tooltip(std::move(*tooltip));
  items.set_paused(paused->get<bool>(), end);
  return Reply(json(nullptr));
}

Result<TrayIcon*> build_tray(App& app, std::shared_ptr<Console> console) {
  // Shown in this order; not paused at first: the page says otherwise once it knows.
  struct Item {
    const char* id;
    std::string label;
    MenuItem::State state;
  };
  // Three groups: Show | the pause items and Resume | Quit; a null id is the line between two.
  const Item items[] = {
      // TRANSLATORS: tray menu item that brings the window back.
      {"show", tr("Show"), MenuItem::State::Enabled},
      {nullptr, "", MenuItem::State::Disabled},
      // TRANSLATORS: tray menu item; no alarm sounds during the pause.
      {kPauseItemIds[0], tr("Pause for 30 minutes"), MenuItem::State::Enabled},
      {kPauseItemIds[1], tr("Pause for 1 hour"), MenuItem::State::Enabled},
      {kPauseItemIds[2], tr("Pause until tomorrow"), MenuItem::State::Enabled},
      // TRANSLATORS: tray menu item that ends a pause.
      {kResumeItemId, tr("Resume"), MenuItem::State::Disabled},
      {nullptr, "", MenuItem::State::Disabled},
      // TRANSLATORS: tray menu item that ends the application.
      {"quit", tr("Quit"), MenuItem::State::Enabled}};
  Menu menu;
  for (const Item& item : items) {
    if (!item.id) {
      (void)menu.append(MenuItem::make_separator());
      continue;
    }
    auto made = MenuItem::create(item.id, item.label, item.state, std::nullopt);
    if (!made) return forward_error(made);
    if (auto ok = menu.append(std::move(made).value()); !ok) return forward_error(ok);
  }

  const Icon& icon = app.config().default_icon;
  if (icon.rgba.empty()) return make_error("the configuration has no default window icon");
  return TrayIconBuilder()
      .menu(std::move(menu))
      .icon(icon)
      .icon_sizes(app.config().tray_icons)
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
  } else if (is_pause_item(event.id)) {
    // The page is the authority on pausing; the back end only carries the choice.
    if (Window* window = app.get_window(kMainWindowLabel))
      window->send_to_page("tray-menu", json{{"id", event.id}});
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
