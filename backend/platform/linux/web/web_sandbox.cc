/*
 * Finds out whether the web sandbox can work here by making bwrap set up namespaces around a
 * trivial command and waiting for it to finish. A failure comes back as an error text that names
 * the program and, where possible, the reason it printed.
 */
#include "platform/linux/web/web_sandbox.h"

#include <glib.h>

#include "platform/linux/gobject_ptr.h"

namespace hoonk::linux {

Result<void> probe_web_sandbox(const SandboxTools& tools) {
  // The proxy is only checked for being executable; bwrap is also run below.
  for (const std::string& program : {tools.bwrap, tools.dbus_proxy})
    if (!g_file_test(program.c_str(), G_FILE_TEST_IS_EXECUTABLE)) return make_error(program + " is missing");
  // The namespaces WebKit asks bwrap for (user, pid, network, IPC, UTS), around a program that does nothing.
  const char* argv[] = {tools.bwrap.c_str(),
                        "--unshare-all",
                        "--die-with-parent",
                        "--ro-bind",
                        "/",
                        "/",
                        "--proc",
                        "/proc",
                        "--dev",
                        "/dev",
                        "true",
                        nullptr};
  GCharPtr err;
  gint status = 0;
  GError* raw_error = nullptr;
  gchar* err_text = nullptr;
  const gboolean spawned =
      g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                   static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_CLOEXEC_PIPES), nullptr,
                   nullptr, nullptr, &err_text, &status, &raw_error);
  err.reset(err_text);
  GErrorPtr error(raw_error);
  // Without a started child the status means nothing, so this comes first; GLib has set the error
  // in that case.
  if (!spawned) return make_error("cannot run " + tools.bwrap + ": " + error->message);
  // The raw wait status covers both a nonzero exit and death by a signal.
  if (!g_spawn_check_wait_status(status, nullptr)) {
    // g_strstrip trims in place, so the buffer stays owned by err while the string copies it.
    std::string reason = err ? g_strstrip(err.get()) : "";
    return make_error(tools.bwrap + " cannot make the namespaces it needs" +
                      (reason.empty() ? std::string() : " (" + reason + ")"));
  }
  return {};
}

}  // namespace hoonk::linux
