#include "platform/linux/gtk_platform.h"

#include <gtk/gtk.h>

#include "platform/linux/web_window.h"

namespace hoonk {

std::unique_ptr<Platform> create_platform() { return std::make_unique<linux::GtkPlatform>(); }

namespace linux {

Result<void> GtkPlatform::init() {
  // WebKitGTK's DMA-BUF renderer costs about 50 MB and, without a GPU, 2.5 s before the first frame of a window
  // that was created hidden; the shared-memory path paints in about 0.6 s. Our one small page gains nothing from
  // it. A value the user set wins.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) return make_error("cannot open the display (is DISPLAY set?)");
  return {};
}

Result<std::unique_ptr<Window>> GtkPlatform::create_window(const WindowConfig& config,
                                                           const PageContent& content, WindowHost& host) {
  auto window = WebWindow::create(config, content, host);
  if (!window) return forward_error(window);
  return std::unique_ptr<Window>(std::move(window).value());
}

int GtkPlatform::run_loop() {
  // An exit asked for before the loop started (by the setup step, say) still ends it.
  if (!m_quit_requested) gtk_main();
  return m_status;
}

void GtkPlatform::quit(int status) {
  m_status = status;
  m_quit_requested = true;
  if (gtk_main_level() > 0) gtk_main_quit();
}

void GtkPlatform::dispatch(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace linux
}  // namespace hoonk
