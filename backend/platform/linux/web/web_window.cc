#include "platform/linux/web/web_window.h"

#include <gdk/gdkwayland.h>

#include <cstring>

#include "platform/linux/web/web_sandbox.h"
#include "platform/linux/web/web_view_accessible.h"
#include "shell/origin.h"

namespace hoonk::linux {

namespace {

// Timers of a hidden page are throttled by default (a 1000 ms interval fires every 2000 ms). The idle monitor
// runs in the page and must fire on time while the window is closed to the tray, so that one throttle goes.
void keep_hidden_page_timers_on_time(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), "HiddenPageDOMTimerThrottling") == 0)
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

// The page's process runs with as few rights as WebKit can give it: its own namespaces under bubblewrap, no
// view of the user's files beyond what WebKit binds in. Where the sandbox cannot start, the page still has to
// run, so it runs without one and says so once.
void sandbox_web_process(WebKitWebContext* context, Console& console) {
  if (auto usable = probe_web_sandbox(); !usable) {
    console.err("The page runs without WebKit's sandbox: " + usable.error());
    return;
  }
  webkit_web_context_set_sandbox_enabled(context, TRUE);
}

// What the window says once the page's process has died too often to load the page again.
constexpr const char* kPageLostHtml = R"html(<!doctype html><html><head><meta charset="utf-8">
<style>body{font:15px sans-serif;margin:32px 28px;color:#222;background:#f6f6f4}h1{font-size:18px}</style></head>
<body><h1>Hoonk cannot show its page</h1>
<p>The page's process stopped again and again, so Hoonk stopped reloading it. Until Hoonk is started again it
no longer watches for idle time or sounds alarms.</p><p>Quit Hoonk from its tray menu and start it again.</p>
</body></html>)html";

// The icon at every size the configuration has: X11 desktops read _NET_WM_ICON for title bars, task lists and
// Alt+Tab and pick the size they draw. (Wayland desktops find the icon through the app id instead.)
void set_icons(GtkWindow* window, const std::vector<Icon>& icons) {
  GList* list = nullptr;
  for (const Icon& icon : icons) {
    if (icon.width <= 0 || icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) continue;
    // The bytes are static data of the executable: the pixbuf only borrows them.
    list = g_list_append(list, gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                        icon.height, icon.width * 4, nullptr, nullptr));
  }
  if (list) gtk_window_set_icon_list(window, list);
  g_list_free_full(list, g_object_unref);
}

}  // namespace

WebWindow::WebWindow(const WindowConfig& config, const PageContent& content, WindowHost& host,
                     std::shared_ptr<Console> console, std::filesystem::path executable)
    : Window(config.label),
      m_config(config),
      m_content(content),
      m_host(host),
      m_console(std::move(console)),
      m_executable(std::move(executable)) {}

Result<std::unique_ptr<WebWindow>> WebWindow::create(const WindowConfig& config, const PageContent& content,
                                                     WindowHost& host, std::shared_ptr<Console> console,
                                                     std::filesystem::path executable) {
  std::unique_ptr<WebWindow> window(
      new WebWindow(config, content, host, std::move(console), std::move(executable)));
  if (auto built = window->build(); !built) return forward_error(built);
  return window;
}

Result<void> WebWindow::build() {
  if (m_content.dev_server_url) {
    m_page_origin = origin_of(*m_content.dev_server_url);
    m_page_url = m_page_origin + "/" + m_config.url;
  } else {
    if (!m_content.assets) return make_error("no built-in assets");
    m_page_origin = std::string(kAssetOrigin);
    m_page_url = m_page_origin + "/" + m_config.url;
  }

  // The page keeps nothing of its own (settings and history live in the back end): an ephemeral context writes
  // nothing to disk, so WebKit's storage neither shares the history's data folder nor stalls when that disk is full.
  m_context.reset(webkit_web_context_new_ephemeral());
  webkit_web_context_set_cache_model(m_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  sandbox_web_process(m_context.get(), *m_console);
  m_reader_events = PageReaderEvents::ask_before_page_starts(
      webkit_web_context_get_sandbox_enabled(m_context.get()), *m_console);
  // navigator.language, Intl's default locale and Accept-Language: the language the application chose.
  if (!m_content.language.empty()) {
    const gchar* languages[] = {m_content.language.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(m_context.get(), languages);
  }
  if (!m_content.dev_server_url) {
    webkit_web_context_register_uri_scheme(m_context.get(), std::string(kAssetScheme).c_str(),
                                           &WebWindow::on_scheme_request, this, nullptr);
  }
  enable_page_process_extension();

  m_content_manager.reset(webkit_user_content_manager_new());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(m_content_manager.get(), "invoke",
                                                                              nullptr))
    return make_error("cannot register the invoke bridge");

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, m_content.dev_server_url.has_value());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  keep_hidden_page_timers_on_time(settings);

  m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(),
                                        "user-content-manager", m_content_manager.get(), "settings", settings,
                                        nullptr));
  g_object_unref(settings);

  m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(m_window, m_config.title.c_str());
  set_icons(m_window, m_config.icons);
  gtk_window_set_resizable(m_window, m_config.resizable);
  gtk_window_set_decorated(m_window, m_config.decorations);
  gtk_window_set_focus_on_map(m_window, m_config.focus);
  // A window that cannot be resized takes its size from its content's request.
  gtk_widget_set_size_request(GTK_WIDGET(m_view), m_config.width, m_config.height);
  gtk_window_set_default_size(m_window, m_config.width, m_config.height);
  gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
  gtk_widget_show(GTK_WIDGET(m_view));

  connect_signals();
  webkit_web_view_load_uri(m_view, m_page_url.c_str());
  if (m_config.visible) gtk_widget_show(GTK_WIDGET(m_window));
  return {};
}

void WebWindow::connect_signals() {
  auto connect = [this](gpointer instance, const char* signal, GCallback callback) {
    m_signals.emplace_back(instance, g_signal_connect(instance, signal, callback, this));
  };
  connect(m_window, "delete-event", G_CALLBACK(&WebWindow::on_delete));
  connect(m_window, "destroy", G_CALLBACK(&WebWindow::on_destroy));
  connect(m_window, "window-state-event", G_CALLBACK(&WebWindow::on_window_state));
  connect(m_view, "decide-policy", G_CALLBACK(&WebWindow::on_decide_policy));
  connect(m_view, "create", G_CALLBACK(&WebWindow::on_create));
  connect(m_view, "web-process-terminated", G_CALLBACK(&WebWindow::on_web_process_terminated));
  connect(m_view, "load-changed", G_CALLBACK(&WebWindow::on_load_changed));
  connect(m_content_manager.get(), "script-message-with-reply-received::invoke",
          G_CALLBACK(&WebWindow::on_script_message));
}

WebWindow::~WebWindow() {
  drop_minimize_question();
  // Handlers of widgets already destroyed were dropped in on_destroy; the rest still point at us.
  for (auto [instance, id] : m_signals) g_signal_handler_disconnect(instance, id);
  m_signals.clear();
  if (m_window) gtk_widget_destroy(GTK_WIDGET(m_window));
}

bool WebWindow::is_page_uri(std::string_view uri) const { return is_on_origin(uri, m_page_origin); }

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  WindowEvent event{WindowEvent::Kind::CloseRequested};
  window->m_host.on_window_event(*window, event);
  return event.close_prevented();
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // The widgets are gone: forget their handlers and refuse later operations.
  std::erase_if(window->m_signals,
                [&](const auto& s) { return s.first == window->m_window || s.first == window->m_view; });
  window->m_window = nullptr;
  window->m_view = nullptr;
}

gboolean WebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  window->m_minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  const bool was_focused = window->m_focused;
  window->m_focused = (event->new_window_state & GDK_WINDOW_STATE_FOCUSED) != 0;
  if (window->m_minimize_done) {
    if (window->on_wayland() ? window->m_focused_at_minimize && was_focused && !window->m_focused
                             : window->m_minimized)
      window->answer_minimize(true);
  }
  WindowEvent window_event{(event->changed_mask & GDK_WINDOW_STATE_FOCUSED)
                               ? ((event->new_window_state & GDK_WINDOW_STATE_FOCUSED) ? WindowEvent::Kind::Focused
                                                                                       : WindowEvent::Kind::Unfocused)
                               : WindowEvent::Kind::Other};
  window->m_host.on_window_event(*window, window_event);
  return FALSE;
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // Fires for the page and for every frame in it: nothing may load that is not the app's own page, so no
      // other origin ever runs script next to the bridge.
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && window->is_page_uri(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        window->m_console->err(std::string("Refused to navigate to ") + (uri ? uri : "(none)"));
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  if (event != WEBKIT_LOAD_FINISHED) return;
  // WebKit makes the view's accessible once the page's process has joined the accessibility bus.
  report_web_view_states(view);
  if (window->m_reader_events) window->m_reader_events->page_loaded();
}

void WebWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                          gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  if (window->m_page_lost) return;
  const std::string why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crashed";
  // The monitor lives in the page: a page that died must come back, or the alarm never sounds again. A page
  // that dies on every load must not be restarted forever, though.
  if (window->m_reloads.take(ReloadBudget::Clock::now())) {
    window->m_console->err("The page's process ended (" + why + "); reloading the page");
    if (window->m_reader_events) window->m_reader_events->page_restarting();
    webkit_web_view_load_uri(view, window->m_page_url.c_str());
    return;
  }
  window->m_console->err("The page's process ended (" + why + ") " +
                         std::to_string(ReloadBudget::kLimit + 1) + " times within " +
                         std::to_string(ReloadBudget::kWindow.count()) +
                         " s; not reloading it again: Hoonk no longer watches for idle time");
  window->show_page_lost();
}

void WebWindow::show_page_lost() {
  m_page_lost = true;
  if (!m_view) return;
  // Shown as a page of the app's own origin, so the navigation policy lets it in; it holds no script.
  webkit_web_view_load_alternate_html(m_view, kPageLostHtml, m_page_url.c_str(), nullptr);
  // The alarm no longer works: a window closed to the tray would hide that.
  if (m_window) gtk_window_present(m_window);
}

Result<void> WebWindow::require_window() const {
  if (!m_window) return make_error("the window is gone");
  return {};
}

void WebWindow::minimize_then_impl(std::chrono::milliseconds patience, std::function<void(bool)> done) {
  drop_minimize_question();
  if (!m_window) return;
  m_minimize_done = std::move(done);
  m_focused_at_minimize = m_focused;
  m_minimize_timeout = g_timeout_add(
      static_cast<guint>(patience.count()),
      [](gpointer self) -> gboolean {
        auto* window = static_cast<WebWindow*>(self);
        window->m_minimize_timeout = 0;
        window->answer_minimize(!window->on_wayland() && window->m_minimized);
        return G_SOURCE_REMOVE;
      },
      this);
  gtk_window_iconify(m_window);
}

// X11 says a window is minimized (iconic). Wayland has no word for it: there, a compositor that minimized the
// window takes the focus from it, while one that ignored the request (Sway) leaves it.
bool WebWindow::on_wayland() const {
  return m_window && GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(m_window)));
}

void WebWindow::answer_minimize(bool minimized) {
  auto done = std::move(m_minimize_done);
  drop_minimize_question();
  if (done) done(minimized);
}

void WebWindow::drop_minimize_question() {
  m_minimize_done = nullptr;
  if (m_minimize_timeout) g_source_remove(m_minimize_timeout);
  m_minimize_timeout = 0;
}

Result<void> WebWindow::show_impl() {
  drop_minimize_question();
  if (auto ok = require_window(); !ok) return ok;
  gtk_widget_show(GTK_WIDGET(m_window));
  return {};
}

Result<void> WebWindow::hide_impl() {
  drop_minimize_question();
  if (auto ok = require_window(); !ok) return ok;
  gtk_widget_hide(GTK_WIDGET(m_window));
  return {};
}

Result<void> WebWindow::minimize_impl() {
  drop_minimize_question();
  if (auto ok = require_window(); !ok) return ok;
  gtk_window_iconify(m_window);
  return {};
}

Result<void> WebWindow::unminimize_impl() {
  if (auto ok = require_window(); !ok) return ok;
  gtk_window_deiconify(m_window);
  return {};
}

Result<void> WebWindow::set_focus_impl() {
  if (auto ok = require_window(); !ok) return ok;
  gtk_window_present(m_window);
  return {};
}

Result<bool> WebWindow::is_visible_impl() const {
  if (!m_window) return make_error("the window is gone");
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(m_window)));
}

}  // namespace hoonk::linux
