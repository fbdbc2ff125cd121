// A GTK window holding one WebKitGTK web view with the app's page: the private scheme that serves the built-in
// assets, the invoke bridge, and the policy that keeps the view on the app's own origin. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/web/page_reader_events.h"
#include "shell/platform.h"
#include "shell/reload_budget.h"

namespace hoonk::linux {

class WebWindow final : public Window {
 public:
  // `console` takes the window's notices: refused navigations, the page's process ending. `executable` is the
  // running program, beside which the web process extension is looked for (empty: unknown, no extension).
  static Result<std::unique_ptr<WebWindow>> create(const WindowConfig& config, const PageContent& content,
                                                   WindowHost& host, std::shared_ptr<Console> console,
                                                   std::filesystem::path executable);
  ~WebWindow() override;

  WebKitWebView* web_view() const { return m_view; }
  GtkWindow* gtk_window() const { return m_window; }

 protected:
  Result<void> show_impl() override;
  Result<void> hide_impl() override;
  Result<void> minimize_impl() override;
  Result<void> unminimize_impl() override;
  Result<void> set_focus_impl() override;
  Result<bool> is_visible_impl() const override;
  // In web_window_facts.cc.
  Result<WindowFacts> facts_impl() const override;
  Result<void> toggle_maximize_impl() override;
  void minimize_then_impl(std::chrono::milliseconds patience, std::function<void(bool)> done) override;
  // In web_window_page_message.cc.
  void send_to_page_impl(const std::string& name, const nlohmann::json& payload) override;
  // In web_window_page_process.cc.
  void send_to_page_process_impl(const std::string& name, std::vector<std::uint8_t> bytes) override;

 private:
  WebWindow(const WindowConfig& config, const PageContent& content, WindowHost& host,
            std::shared_ptr<Console> console, std::filesystem::path executable);
  void show_page_lost();
  Result<void> build();
  Result<void> require_window() const;
  bool is_page_uri(std::string_view uri) const;
  void connect_signals();
  // In web_window_page_process.cc: loads our web process extension when the application has set-up for it.
  void enable_page_process_extension();
  static void on_initialize_web_extensions(WebKitWebContext* context, gpointer self);

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);

  WindowConfig m_config;
  PageContent m_content;
  WindowHost& m_host;
  std::shared_ptr<Console> m_console;
  std::filesystem::path m_executable;
  std::string m_page_origin;  // the only origin whose page may call and be navigated to
  std::string m_page_url;

  GObjectPtr<WebKitWebContext> m_context;
  std::unique_ptr<PageReaderEvents> m_reader_events;  // null: no accessibility bus, or none needed
  GObjectPtr<WebKitUserContentManager> m_content_manager;
  GtkWindow* m_window = nullptr;  // owned by GTK's toplevel list; destroyed in the destructor
  WebKitWebView* m_view = nullptr;  // owned by m_window
  bool m_minimized = false;
  bool m_focused = false;
  // The question minimize_then() asked, until the desktop answers or its patience runs out.
  std::function<void(bool)> m_minimize_done;
  bool m_focused_at_minimize = false;
  guint m_minimize_timeout = 0;
  void answer_minimize(bool minimized);
  bool on_wayland() const;
  void drop_minimize_question();
  ReloadBudget m_reloads;
  bool m_page_lost = false;  // the page's process kept dying: no more reloads
  // The latest message of each name sent to the page's process, for a web process started after it.
  std::map<std::string, std::vector<std::uint8_t>> m_page_process_latest;
  std::vector<std::pair<gpointer, gulong>> m_signals;
};

}  // namespace hoonk::linux
