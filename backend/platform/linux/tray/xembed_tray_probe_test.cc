#include "platform/linux/tray/xembed_tray_probe.h"

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <chrono>
#include <memory>

#include "testing/test_servers.h"

namespace hoonk::linux {
namespace {

struct CloseDisplay {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, CloseDisplay>;

// Polls as the GTK loop would between its reads of the X connection, until the probe answers `expected` (the
// server sees another client's changes in its own time).
bool comes_to(XembedTrayProbe& probe, Display* display, bool expected) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < give_up) {
    XPending(display);  // reads whatever the server has sent, replies included
    if (probe.poll() == expected) return true;
  }
  return false;
}

TEST(XembedTrayProbeTest, SeesATrayComeAndGo) {
  auto xvfb = testing::XvfbServer::start();
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  DisplayPtr app(XOpenDisplay(xvfb.value()->display().c_str()));
  DisplayPtr tray(XOpenDisplay(xvfb.value()->display().c_str()));
  ASSERT_TRUE(app && tray);
  const Atom selection = XInternAtom(app.get(), "_NET_SYSTEM_TRAY_S0", False);

  XembedTrayProbe probe(app.get(), static_cast<xcb_atom_t>(selection));
  EXPECT_TRUE(comes_to(probe, app.get(), false)) << "no tray yet";

  // A tray takes the selection.
  Window window = XCreateSimpleWindow(tray.get(), DefaultRootWindow(tray.get()), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(tray.get(), selection, window, CurrentTime);
  XSync(tray.get(), False);
  EXPECT_TRUE(comes_to(probe, app.get(), true)) << "a tray came";

  // And quits.
  tray.reset();
  EXPECT_TRUE(comes_to(probe, app.get(), false)) << "the tray quit";
}

}  // namespace
}  // namespace hoonk::linux
