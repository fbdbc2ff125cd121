#include "platform/linux/gtk_platform.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <csignal>

#include "platform/linux/desktop/exe_path.h"
#include "platform/linux/desktop/resource_dir.h"
#include "platform/linux/web/web_window.h"

namespace hoonk {

namespace {
// Set once by prepare_process(), before any other thread exists; only read afterwards.
bool g_dmabuf_renderer_turned_off = false;
// Xlib's handler of a lost connection takes no argument: the one platform that handles it, set in init().
std::function<void()>* g_display_lost = nullptr;

// GDK's own handler ends the process with status 1 at once. At logout the X server often goes before the
// session's SIGTERM comes, and then nothing the user did last would be kept; the application's handler ends
// as a SIGTERM would. Xlib ends the process if a handler returns, so this one never does.
int display_lost(Display*) {
  if (g_display_lost && *g_display_lost) (*g_display_lost)();
  _exit(1);
}
}  // namespace

void prepare_process() {
  // WebKitGTK's DMA-BUF renderer costs about 50 MB and, without a GPU, 2.5 s before the first frame of a
  // window that was created hidden; the shared-memory path paints in about 0.6 s. Our one small page gains
  // nothing from it. A value the user set wins. Set here because setenv is only safe while no other thread
  // can read the environment.
  if (!g_getenv(linux::kDmabufRendererVariable)) {
    g_setenv(linux::kDmabufRendererVariable, "1", TRUE);
    g_dmabuf_renderer_turned_off = true;
  }
  // GTK would take every category of the locale from the environment, LC_NUMERIC included; the application
  // takes only the character set and the messages' language (use_ui_language).
  gtk_disable_setlocale();
}

std::filesystem::path catalog_directory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return linux::catalog_dir_for(linux::installed_executable(exe)).value_or(std::filesystem::path());
}

std::unique_ptr<Platform> create_platform(std::shared_ptr<Console> console) {
  return std::make_unique<linux::GtkPlatform>(std::move(console));
}

namespace linux {

bool dmabuf_renderer_turned_off_by_us() { return g_dmabuf_renderer_turned_off; }

GtkPlatform::~GtkPlatform() {
  for (guint id : m_signal_sources) g_source_remove(id);
  if (g_display_lost == &m_display_lost) g_display_lost = nullptr;
}

Result<void> GtkPlatform::init(const AppConfig& config) {
  // Wayland compositors know a window's application by its app id, which GDK takes from the program name:
  // the installed desktop file's id, so that docks, task lists and Alt+Tab find its name and icon. X11 takes
  // the program class as WM_CLASS's class, which the desktop file names as StartupWMClass.
  m_identifier = config.identifier;
  m_product_name = config.product_name;
  // A notification's picture: the largest of the window's icons up to 64 px (the hint carries every byte).
  for (const WindowConfig& window : config.windows)
    for (const Icon& icon : window.icons)
      if (icon.width <= 64 && icon.width > m_notification_image.width) m_notification_image = icon;
  g_set_prgname(config.identifier.c_str());
  g_set_application_name(config.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return make_error("cannot open the display (is DISPLAY set?)");
  // After the init, which sets the class from the program name ("Io.github.hoonk.Hoonk").
  gdk_set_program_class(config.product_name.c_str());
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    g_display_lost = &m_display_lost;
    XSetIOErrorHandler(&display_lost);
  }
  // kill, Ctrl+C in a terminal and the session's stop at logout end the application the way Quit does.
  for (int signal : {SIGTERM, SIGINT}) {
    m_signal_sources.push_back(g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          static_cast<GtkPlatform*>(self)->quit(0);
          return G_SOURCE_CONTINUE;
        },
        this));
  }
  return {};
}

Result<std::unique_ptr<Window>> GtkPlatform::create_window(const WindowConfig& config,
                                                           const PageContent& content, WindowHost& host) {
  auto executable = executable_path();
  auto window = WebWindow::create(config, content, host, m_console,
                                  executable ? executable.value() : std::filesystem::path());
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

void GtkPlatform::run_loop_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  bool timed_out = false;
  guint timer = g_timeout_add(
      static_cast<guint>(limit.count()),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  while (!timed_out && !done()) g_main_context_iteration(nullptr, TRUE);
  if (!timed_out) g_source_remove(timer);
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
