#include "platform/linux/idle/x11_idle_source.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace hoonk {

namespace {
struct CloseDisplay {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
struct FreeInfo {
  void operator()(XScreenSaverInfo* i) const { XFree(i); }
};
}  // namespace

// One connection for the whole run and one reply buffer, so a query allocates nothing.
struct X11IdleSource::Connection {
  // Declared in this order so the info goes before the connection.
  std::unique_ptr<Display, CloseDisplay> display;
  std::unique_ptr<XScreenSaverInfo, FreeInfo> info;
  Window root = 0;
};

X11IdleSource::X11IdleSource(std::unique_ptr<Connection> connection) : m_connection(std::move(connection)) {}
X11IdleSource::~X11IdleSource() = default;

Result<std::unique_ptr<X11IdleSource>> X11IdleSource::create(const std::string& display_name) {
  // An empty name would make Xlib fall back to DISPLAY behind our back; the caller decides what to ask for.
  if (display_name.empty()) return make_error("DISPLAY is not set");
  auto connection = std::make_unique<Connection>();
  connection->display.reset(XOpenDisplay(display_name.c_str()));
  if (!connection->display) return make_error("cannot open X display " + display_name);

  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(connection->display.get(), &event_base, &error_base))
    return make_error("X display " + display_name + " has no MIT-SCREEN-SAVER extension");

  connection->info.reset(XScreenSaverAllocInfo());
  if (!connection->info) return make_error("out of memory");
  connection->root = DefaultRootWindow(connection->display.get());

  std::unique_ptr<X11IdleSource> source(new X11IdleSource(std::move(connection)));
  if (auto first = source->idle_time(); !first) return forward_error(first);
  return source;
}

Result<std::chrono::nanoseconds> X11IdleSource::idle_time() {
  // One round trip; the reply's idle field is the server's milliseconds since the last input.
  auto& c = *m_connection;
  if (!XScreenSaverQueryInfo(c.display.get(), c.root, c.info.get()))
    return make_error("XScreenSaverQueryInfo failed");
  return std::chrono::nanoseconds(std::chrono::milliseconds(c.info->idle));
}

}  // namespace hoonk
