// Real servers for tests, each on its own private endpoint so that tests never share state: an X server
// (Xvfb, on a free display number it picks itself) and a D-Bus session bus (dbus-daemon). A missing program
// is a failure with its reason, never a silent skip. Use from the test's own thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "testing/child_process.h"

namespace hoonk::testing {

class XvfbServer {
 public:
  // extra_args go to Xvfb as they are, e.g. {"-extension", "MIT-SCREEN-SAVER"} to start without it.
  static Result<std::unique_ptr<XvfbServer>> start(const std::vector<std::string>& extra_args = {});

  // The display name to connect to, e.g. ":7".
  const std::string& display() const { return m_display; }

  // Runs xdotool against this display, e.g. xdotool({"key", "shift"}).
  Result<void> xdotool(const std::vector<std::string>& args) const;

  // Ends the server now (the object stays, its display is gone).
  void stop() { m_process.stop(); }
  // The server's process, e.g. to stop it for a while (SIGSTOP) as a hung server.
  pid_t pid() const { return m_process.pid(); }

 private:
  XvfbServer(ChildProcess process, std::string display)
      : m_process(std::move(process)), m_display(std::move(display)) {}
  ChildProcess m_process;
  std::string m_display;
};

class SessionBus {
 public:
  static Result<std::unique_ptr<SessionBus>> start();

  // The bus address, as DBUS_SESSION_BUS_ADDRESS would hold it.
  const std::string& address() const { return m_address; }

 private:
  SessionBus(ChildProcess process, std::string address)
      : m_process(std::move(process)), m_address(std::move(address)) {}
  ChildProcess m_process;
  std::string m_address;
};

}  // namespace hoonk::testing
