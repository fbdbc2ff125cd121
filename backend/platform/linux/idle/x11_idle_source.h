// Idle time from the X server's MIT-SCREEN-SAVER extension (libXss): the server's own count of milliseconds
// since the last input event on any client, which is exactly "the user left the desktop alone". On a Wayland
// session this reaches XWayland instead, which only sees input given to X clients; that is why it comes last
// there.
//
// If the X server goes away mid-run, Xlib's process-wide I/O error handler ends the process (libX11 1.8 still
// exits there); only a process-wide handler could change that and GDK owns that one, so we leave it be.
//
// Threads: create and query on one thread (the GTK main thread); the connection is this object's own.
#pragma once

#include <memory>
#include <string>

#include "commands/idle_source.h"

namespace hoonk {

class X11IdleSource final : public IdleSource {
 public:
  static constexpr std::string_view kName = "X11 XScreenSaver";
  // display_name as in DISPLAY (e.g. ":0"). Fails when it is empty, the server cannot be reached, it lacks
  // the extension, or the first query fails.
  static Result<std::unique_ptr<X11IdleSource>> create(const std::string& display_name);
  ~X11IdleSource() override;

  Result<std::chrono::nanoseconds> idle_time() override;
  std::string_view name() const override { return kName; }

 private:
  // Xlib's headers define macros (None, Bool, Status, ...) that clash with other code, so they stay in the
  // .cc.
  struct Connection;
  explicit X11IdleSource(std::unique_ptr<Connection> connection);

  std::unique_ptr<Connection> m_connection;
};

}  // namespace hoonk
