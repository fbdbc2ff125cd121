/*
 * Builds a tray icon, then keeps its menu, tooltip and look in step with the platform's side. The
 * builder gathers the parts; build() checks the image, has the platform create its icon and hands
 * the result to the app. From then on changes flow outward: a setter compares with the stored
 * value and only stores and forwards one that differs. Events flow back through the host interface
 * to the two handlers, either of which may be empty.
 */
#include "shell/tray.h"

#include <algorithm>

#include "shell/app.h"

namespace hoonk {

Result<MenuItem> MenuItem::create(std::string id, std::string label, State state,
                                  std::optional<std::string> accelerator) {
  if (id.empty()) return make_error("a menu item needs an id");
  if (label.empty()) return make_error("the menu item `" + id + "` needs a label");
  return MenuItem{std::move(id), std::move(label), state == State::Enabled, std::move(accelerator)};
}

Result<void> Menu::append(MenuItem item) {
  // A fresh separator is stored in place of the one passed in, so a stray id or label on it is
  // dropped. Separators skip the duplicate check, so a menu can hold several.
  if (item.separator) {
    m_items.push_back(MenuItem::make_separator());
    return {};
  }
  if (std::any_of(m_items.begin(), m_items.end(), [&](const MenuItem& i) { return i.id == item.id; }))
    return make_error("the menu already has an item `" + item.id + "`");
  m_items.push_back(std::move(item));
  return {};
}

Result<void> Menu::set_enabled(std::string_view id, bool enabled) {
  // A separator's id is empty, so without the first test an empty `id` could match one and enable
  // it.
  auto it = std::find_if(m_items.begin(), m_items.end(),
                         [&](const MenuItem& i) { return !i.separator && i.id == id; });
  if (it == m_items.end()) return make_error("the menu has no item `" + std::string(id) + "`");
  it->enabled = enabled;
  return {};
}

TrayIcon::TrayIcon(App& app, std::string id, MenuEventHandler on_menu, TrayIconEventHandler on_icon)
    : m_app(app), m_id(std::move(id)), m_on_menu(std::move(on_menu)), m_on_icon(std::move(on_icon)) {}

// The platform's icon goes first: it may still hold a pointer to this host.
TrayIcon::~TrayIcon() { m_platform_icon.reset(); }

Result<void> TrayIcon::set_item_enabled(std::string_view id, bool enabled) {
  auto it = std::find_if(m_menu.items().begin(), m_menu.items().end(),
                         [&](const MenuItem& i) { return !i.separator && i.id == id; });
  if (it == m_menu.items().end()) return make_error("the tray menu has no item `" + std::string(id) + "`");
  // Returning here keeps a repeated state from the platform. Below, `it` stays valid across the
  // change because set_enabled() only flips a flag in place.
  if (it->enabled == enabled) return {};
  (void)m_menu.set_enabled(id, enabled);
  if (m_platform_icon) m_platform_icon->set_item_enabled(it->id, enabled);
  return {};
}

void TrayIcon::set_tooltip(std::string text) {
  if (text == m_tooltip) return;
  m_tooltip = std::move(text);
  if (m_platform_icon) m_platform_icon->set_tooltip(m_tooltip);
}

void TrayIcon::set_look(TrayLook look, TrayAttention attention) {
  // The two values travel as a pair: a change in either one sends both.
  if (look == m_look && attention == m_attention) return;
  m_look = look;
  m_attention = attention;
  if (m_platform_icon) m_platform_icon->set_look(look, attention);
}

void TrayIcon::on_tray_menu_event(const MenuEvent& event) {
  if (m_on_menu) m_on_menu(m_app, event);
}

void TrayIcon::on_tray_icon_event(const TrayIconEvent& event) {
  if (!m_on_icon) return;
  // The event is const, so a copy takes this icon's id, replacing whatever the platform filled in.
  TrayIconEvent with_id = event;
  with_id.id = m_id;
  m_on_icon(*this, with_id);
}

TrayIconBuilder& TrayIconBuilder::menu(Menu menu) {
  m_menu = std::move(menu);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::icon(Icon icon) {
  m_icon = icon;
  return *this;
}

TrayIconBuilder& TrayIconBuilder::icon_sizes(std::vector<Icon> icons) {
  m_icon_sizes = std::move(icons);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::look_sizes(std::vector<Icon> paused, std::vector<Icon> quiet) {
  m_paused_sizes = std::move(paused);
  m_quiet_sizes = std::move(quiet);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::on_menu_event(MenuEventHandler handler) {
  m_on_menu = std::move(handler);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::on_tray_icon_event(TrayIconEventHandler handler) {
  m_on_icon = std::move(handler);
  return *this;
}

Result<TrayIcon*> TrayIconBuilder::build(App& app) {
  // The image needs exactly four bytes per pixel: 2 by 2 takes 16. The cast comes first so that
  // the product is computed in std::size_t, not int.
  if (!m_icon || m_icon->width <= 0 || m_icon->height <= 0 ||
      m_icon->rgba.size() != static_cast<std::size_t>(m_icon->width) * m_icon->height * 4)
    return make_error("the tray icon has no image");
  // The icon must exist before the platform's side, which is given a reference to it as host. It
  // lives on the heap, so that reference survives the move of ownership to the app. The handlers
  // are moved out, so a builder serves for one build.
  auto icon =
      std::make_unique<TrayIcon>(app, app.next_tray_icon_id(), std::move(m_on_menu), std::move(m_on_icon));
  // The spec takes a copy of the menu, because attach() below moves the original into the icon.
  TrayIconSpec spec{icon->id(), app.config().identifier, app.config().product_name, *m_icon, m_menu};
  auto keep_whole = [](const std::vector<Icon>& from, std::vector<Icon>& into) {
    // An image that does not fit is skipped without an error: 2 by 2 with 12 bytes is left out,
    // and the build goes on.
    for (const Icon& sized : from)
      if (sized.width > 0 && sized.height > 0 &&
          sized.rgba.size() == static_cast<std::size_t>(sized.width) * sized.height * 4)
        into.push_back(sized);
  };
  keep_whole(m_icon_sizes, spec.icon_sizes);
  keep_whole(m_paused_sizes, spec.paused_sizes);
  keep_whole(m_quiet_sizes, spec.quiet_sizes);
  auto platform_icon = app.platform().create_tray_icon(spec, icon->host());
  if (!platform_icon) return make_error("cannot create the tray icon: " + platform_icon.error());
  icon->attach(std::move(platform_icon).value(), std::move(m_menu));
  return app.add_tray_icon(std::move(icon));
}

}  // namespace hoonk
