// The window's side of the code of ours in the page's process (the web process extension,
// page_idle/page_idle_extension.cc): where the extension is, what each web process is told when it starts,
// and the application's messages sent to it afterwards. The window reads none of them (page_process.h).

#include <filesystem>
#include <system_error>

#include "platform/linux/web/page_process.h"
#include "platform/linux/web/web_window.h"

namespace hoonk::linux {

namespace {

// The extension's folder: beside the executable in a build tree, under the library folder once installed.
// WebKit loads every module of the folder it is given, so the folder holds ours alone.
std::optional<std::filesystem::path> page_process_extension_dir(const std::filesystem::path& executable) {
  if (executable.empty()) return std::nullopt;
  const auto bin = executable.parent_path();
  for (const auto& dir : {bin / HOONK_WEB_EXTENSION_BUILD_DIR, bin / HOONK_WEB_EXTENSION_INSTALL_DIR}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(dir / HOONK_WEB_EXTENSION_FILE, ec)) return dir.lexically_normal();
  }
  return std::nullopt;
}

}  // namespace

void WebWindow::enable_page_process_extension() {
  // Only when the application has something for it to do; otherwise there is nothing to gain from loading it.
  if (m_content.page_process_setup.empty()) return;
  auto dir = page_process_extension_dir(m_executable);
  if (!dir) {
    m_console->err(
        "Page idle time: the web extension is not installed; the page asks the app for the idle time");
    return;
  }
  webkit_web_context_set_web_extensions_directory(m_context.get(), dir->c_str());
  m_signals.emplace_back(m_context.get(),
                         g_signal_connect(m_context.get(), "initialize-web-extensions",
                                          G_CALLBACK(&WebWindow::on_initialize_web_extensions), this));
}

// Runs for each web process WebKit starts (the first and any after a crash), so each hears the latest message
// of each name.
void WebWindow::on_initialize_web_extensions(WebKitWebContext* context, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  PageProcessInit init{window->m_page_origin, window->m_content.page_process_setup,
                       window->m_page_process_latest};
  webkit_web_context_set_web_extensions_initialization_user_data(context, init_to_variant(init));
}

void WebWindow::send_to_page_process_impl(const std::string& name, std::vector<std::uint8_t> bytes) {
  webkit_web_context_send_message_to_all_extensions(
      m_context.get(), webkit_user_message_new(name.c_str(), bytes_to_variant(bytes)));
  m_page_process_latest[name] = std::move(bytes);
}

}  // namespace hoonk::linux
