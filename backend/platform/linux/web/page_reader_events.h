// Lets a screen reader that starts after Hoonk hear the page. WebKitGTK's web process sends accessibility
// events only for the kinds some reader has asked the registry for: it reads the registry's list once when it
// starts and then follows the registry's EventListenerRegistered and ...Deregistered signals. In WebKit's
// sandbox those signals never reach it (WebKitGTK 2.50 hands xdg-dbus-proxy the two --broadcast rules with
// the signal's name where the registry's bus name belongs), so a reader started later gets nothing from the
// page: Tab is silent.
//
// The work-around: while the page's process starts, this object asks the registry for the events a screen
// reader listens to, as a listener of its own; the process reads them with the list and keeps them. Once the
// page has loaded they are withdrawn again (the rest of the desktop hears that, and stops sending them unless
// a real reader asked), while the page's process, deaf to the withdrawal, goes on sending events for a reader
// to come.
//
// Nothing happens without an accessibility bus, with NO_AT_BRIDGE set but to 0 (GTK's switch for the bridge),
// or without the sandbox (the process then hears the signals itself). Main thread only.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "base/console.h"
#include "platform/linux/gobject_ptr.h"

namespace hoonk::linux {

class PageReaderEvents {
 public:
  // The events Orca 43 asks for, which the page's process may send; other readers ask for these or fewer.
  static const char* const kEvents[];

  // Registers the events on the accessibility bus of the session, before the page's process is started. Null
  // when there is nothing to do or no bus to do it on (said on `console` only for a bus that failed).
  static std::unique_ptr<PageReaderEvents> ask_before_page_starts(bool page_sandboxed, Console& console);

  // The page has loaded: its process has read the list, which is withdrawn after a grace period.
  void page_loaded();
  // A new process for the page is on its way (the old one ended): asks again.
  void page_restarting();

  ~PageReaderEvents();
  PageReaderEvents(const PageReaderEvents&) = delete;
  PageReaderEvents& operator=(const PageReaderEvents&) = delete;

 private:
  explicit PageReaderEvents(GDBusConnection* bus) : m_bus(bus) {}
  bool ask();
  void withdraw();

  GObjectPtr<GDBusConnection> m_bus;
  bool m_asked = false;
  guint m_withdraw_timer = 0;
};

}  // namespace hoonk::linux
