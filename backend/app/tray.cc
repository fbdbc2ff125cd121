/*
 * Carries what Hoonk is doing from the page to the tray, and menu choices and clicks from the tray
 * to the window or back to the page. A set_state message is first read into a fresh ControlState;
 * once that is complete and valid, TrayState stores it, repaints the tray if one is attached, and
 * then tells its listeners. A refused message therefore leaves all three as they were. The pause
 * items and Resume change nothing here: they are passed on, and the tray changes when the page
 * answers with a new state.
 */
#include "app/tray.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/translate.h"
#include "config/app_config.h"
#include "remote/status_text.h"

namespace hoonk {

namespace {

bool is_pause_item(std::string_view id) {
  for (const char* pause : kPauseItemIds)
    if (id == pause) return true;
  return id == kResumeItemId;
}

}  // namespace

std::int64_t TrayState::system_now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void TrayState::attach(TrayIcon& tray) {
  m_tray = &tray;
  apply();
}

// The state is stored first, so a listener that calls state() or paused() reads the new one. A
// listener must not call on_report from inside the call: adding to the vector can move the
// elements this loop is walking.
void TrayState::set_state(const ControlState& state) {
  m_state = state;
  apply();
  for (auto& listener : m_listeners) listener(m_state);
}

void TrayState::apply() {
  if (!m_tray) return;
  // The words of a time are worked out now, from the clock's present value, and stay as they are
  // until the next set_state.
  m_tray->set_tooltip(cut_to_fit(state_summary(m_state, m_now()), kTooltipChars));
  const std::string name = state_name(m_state);
  // A sounding alarm keeps the application's own picture and differs from watching by the
  // attention alone: sounding gives Normal and Yes, quiet gives Quiet and No.
  const TrayLook look = name == "paused" ? TrayLook::Paused : name == "quiet" ? TrayLook::Quiet : TrayLook::Normal;
  m_tray->set_look(look, name == "sounding" ? TrayAttention::Yes : TrayAttention::No);
  // The ids are the menu's own: these cannot fail.
  for (const char* id : kPauseItemIds) (void)m_tray->set_item_enabled(id, true);
  (void)m_tray->set_item_enabled(kResumeItemId, m_state.paused);
}

namespace {

Result<void> refuse(std::string_view cmd, const char* field, std::string why) {
  return make_error(invalid_argument(cmd, field, std::move(why)));
}

std::string wrong_type(const json& value, const char* expected) {
  return std::string("invalid type: ") + value.type_name() + ", expected " + expected;
}

// An instant in Unix ms, or none for null; beyond any date a clock shows reads as none.
Result<std::optional<std::int64_t>> read_instant(std::string_view cmd, const json& args, const char* field) {
  auto value = args.find(field);
  if (value == args.end() || value->is_null()) return std::optional<std::int64_t>();
  if (!value->is_number()) return forward_error(refuse(cmd, field, wrong_type(*value, "a number or null")));
  const double ms = value->get<double>();
  // The bound is tested before llround, whose result is unspecified when the number does not fit:
  // 1766000000000.4 becomes 1766000000000, while 1e300 gives none.
  if (std::abs(ms) < 1e15) return std::optional<std::int64_t>(std::llround(ms));
  return std::optional<std::int64_t>();
}

// A whole count from 0 up; `fallback` when absent.
Result<std::int64_t> read_count(std::string_view cmd, const json& args, const char* field, std::int64_t fallback) {
  auto value = args.find(field);
  // Null counts as absent too: a limit of null takes the fallback 0, which means no limit.
  if (value == args.end() || value->is_null()) return fallback;
  if (!value->is_number()) return forward_error(refuse(cmd, field, wrong_type(*value, "a number")));
  const double n = value->get<double>();
  // Written as a negation so that a NaN is refused as well. What passes fits the integer, and the
  // cast drops a fraction: 2.9 counts as 2.
  if (!(n >= 0 && n < 1e12)) return forward_error(refuse(cmd, field, "out of range"));
  return static_cast<std::int64_t>(n);
}

// A missing text, or a value of another type, reads as empty and does not fail the message. An
// empty kind is still refused, as kReasonKinds does not hold it.
std::string read_text(const json& object, const char* field) {
  auto value = object.find(field);
  return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

constexpr std::string_view kReasonKinds[] = {"call",          "inhibitor",   "fullscreen", "locked",
                                             "dnd",           "outside-hours", "repeat-limit"};

// Only the fields of the named state are read and checked; an until sent with watching is ignored,
// whatever its type.
Result<ControlState> read_state(std::string_view cmd, const json& args) {
  if (!args.is_object()) return forward_error(refuse(cmd, "state", "missing"));
  auto name = args.find("state");
  if (name == args.end()) return forward_error(refuse(cmd, "state", "missing"));
  if (!name->is_string()) return forward_error(refuse(cmd, "state", wrong_type(*name, "a string")));
  const std::string kind = name->get<std::string>();
  if (kind != "watching" && kind != "sounding" && kind != "quiet" && kind != "paused")
    return forward_error(refuse(cmd, "state", "unknown state `" + kind + "`"));
  // Starting from defaults keeps anything of the previous state from leaking in, such as the end
  // of an earlier pause.
  ControlState state;
  auto threshold = read_count(cmd, args, "threshold", 0);
  if (!threshold) return forward_error(threshold);
  state.threshold = threshold.value();
  // A repeat that is absent or not a boolean leaves the default and is no error, unlike a
  // threshold of the wrong type.
  if (auto repeat = args.find("repeat"); repeat != args.end() && repeat->is_boolean()) state.repeat = repeat->get<bool>();
  if (kind == "paused") {
    auto until = read_instant(cmd, args, "until");
    if (!until) return forward_error(until);
    state.paused = true;
    state.paused_until = until.value();
  } else if (kind == "sounding") {
    auto alarm = read_count(cmd, args, "alarm", 1);
    auto limit = read_count(cmd, args, "limit", 0);
    if (!alarm) return forward_error(alarm);
    if (!limit) return forward_error(limit);
    // Alarms count from 1, so 0, or a fraction such as 0.5 that read_count cuts to 0, becomes 1. A
    // negative number was already refused there.
    state.alarm = std::max<std::int64_t>(alarm.value(), 1);
    state.alarm_limit = limit.value();
  } else if (kind == "quiet") {
    auto reason = args.find("reason");
    if (reason == args.end() || !reason->is_object())
      return forward_error(refuse(cmd, "reason", reason == args.end() ? "missing" : wrong_type(*reason, "an object")));
    state.reason.kind = read_text(*reason, "kind");
    if (std::find(std::begin(kReasonKinds), std::end(kReasonKinds), state.reason.kind) == std::end(kReasonKinds))
      return forward_error(refuse(cmd, "reason", "unknown kind `" + state.reason.kind + "`"));
    state.reason.app_id = read_text(*reason, "appId");
    state.reason.app_name = read_text(*reason, "appName");
    state.reason.detail = read_text(*reason, "detail");
    auto until = read_instant(cmd, *reason, "until");
    auto count = read_count(cmd, *reason, "count", 0);
    if (!until) return forward_error(until);
    if (!count) return forward_error(count);
    state.reason.until = until.value();
    state.reason.count = count.value();
  }
  return state;
}

}  // namespace

std::optional<Reply> run_tray_command(std::string_view cmd, const json& args, TrayState& tray_state) {
  if (cmd != "set_state") return std::nullopt;
  auto state = read_state(cmd, args);
  if (!state) return Reply(forward_error(state));
  tray_state.set_state(state.value());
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
  // Checked before the platform is asked for a tray, so a missing icon is reported as such and not
  // as a failed tray.
  if (icon.rgba.empty()) return make_error("the configuration has no default window icon");
  return TrayIconBuilder()
      .menu(std::move(menu))
      .icon(icon)
      .icon_sizes(app.config().tray_icons)
      .look_sizes(app.config().tray_paused_icons, app.config().tray_quiet_icons)
      .on_menu_event(handle_tray_menu_event)
      .on_tray_icon_event([console](TrayIcon& tray, const TrayIconEvent& event) {
        // The lambda holds its own share of the console, so the console lives as long as the
        // handler, even when the caller lets go of it.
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
  // A failed visibility query counts as not visible, so the window is shown; failed facts count as
  // not minimized, so a window that answers visible is hidden.
  if (visible && visible.value() && !(facts && facts.value().minimized)) {
    console.out("Hiding window");
    (void)window->hide();
  } else {
    console.out("Showing window");
    window->show_restore_focus();
  }
}

}  // namespace hoonk
