// The window's side of the page idle extension (page_idle/page_idle_extension.cc): where the extension is,
// what it is told when a web process starts, and the presence changes sent to it afterwards.

#include <filesystem>
#include <system_error>

#include "platform/linux/web/page_idle/page_idle_protocol.h"
#include "platform/linux/web/web_window.h"

namespace hoonk::linux {

namespace {

// The extension's folder: beside the executable in a build tree, under the library folder once installed.
// WebKit loads every module of the folder it is given, so the folder holds ours alone.
std::optional<std::filesystem::path> page_idle_extension_dir(const std::filesystem::path& executable) {
  if (executable.empty()) return std::nullopt;
  const auto bin = executable.parent_path();
  for (const auto& dir : {bin / HOONK_WEB_EXTENSION_BUILD_DIR, bin / HOONK_WEB_EXTENSION_INSTALL_DIR}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(dir / HOONK_WEB_EXTENSION_FILE, ec)) return dir.lexically_normal();
  }
  return std::nullopt;
}

}  // namespace

void WebWindow::enable_page_idle() {
  // Only where the back end itself reads a source the web process can read too; otherwise there is nothing
  // to gain from loading the module.
  if (m_content.idle_source.empty()) return;
  auto dir = page_idle_extension_dir(m_executable);
  if (!dir) {
    m_console->err("Page idle time: the web extension is not installed; the page asks the app for the idle time");
    return;
  }
  webkit_web_context_set_web_extensions_directory(m_context.get(), dir->c_str());
  m_signals.emplace_back(m_context.get(),
                         g_signal_connect(m_context.get(), "initialize-web-extensions",
                                          G_CALLBACK(&WebWindow::on_initialize_web_extensions), this));
}

// Runs for each web process WebKit starts (the first and any after a crash), so each gets the current state.
void WebWindow::on_initialize_web_extensions(WebKitWebContext* context, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  const char* display = g_getenv("DISPLAY");
  PageIdleSetup setup{window->m_page_origin, window->m_content.idle_source, display ? display : "",
                      window->m_presence};
  webkit_web_context_set_web_extensions_initialization_user_data(context, setup_to_variant(setup));
}

void WebWindow::publish_presence_impl(const PresenceState& state) {
  if (state == m_presence) return;
  m_presence = state;
  webkit_web_context_send_message_to_all_extensions(
      m_context.get(), webkit_user_message_new(kPresenceMessageName, presence_to_variant(state)));
}

}  // namespace hoonk::linux
