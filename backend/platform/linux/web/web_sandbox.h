// Whether WebKit's bubblewrap sandbox for the page's process can start on this machine. WebKitGTK runs the
// web process under bwrap (and its D-Bus traffic through xdg-dbus-proxy) when the sandbox is on; in a
// container without user namespaces, or with either program missing, that launch fails and the page never
// appears. One short trial run of bwrap tells before the first web view is made. Any thread; the trial blocks
// for the few milliseconds bwrap takes.
#pragma once

#include <string>

#include "base/result.h"

namespace hoonk::linux {

struct SandboxTools {
  // Where WebKitGTK looks for them (fixed when it was built).
  std::string bwrap = "/usr/bin/bwrap";
  std::string dbus_proxy = "/usr/bin/xdg-dbus-proxy";
};

// Success, or why the sandbox cannot start.
Result<void> probe_web_sandbox(const SandboxTools& tools = {});

}  // namespace hoonk::linux
