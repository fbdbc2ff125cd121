/*
 * Keeps at most one selection-owner question out to the X server and remembers the last answer, so
 * that a regular caller of poll() learns of changes one question late but without blocking on a
 * round trip.
 */
#include "platform/linux/tray/xembed_tray_probe.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcbext.h>

#include <cstdlib>

namespace hoonk::linux {

XembedTrayProbe::XembedTrayProbe(Display* display, xcb_atom_t selection)
    : m_connection(XGetXCBConnection(display)), m_selection(selection) {
  ask();
}

XembedTrayProbe::~XembedTrayProbe() {
  // Otherwise XCB would keep the late reply queued for nobody.
  if (m_pending) xcb_discard_reply(m_connection, *m_pending);
}

void XembedTrayProbe::ask() {
  m_pending = xcb_get_selection_owner(m_connection, m_selection).sequence;
  xcb_flush(m_connection);
}

std::optional<bool> XembedTrayProbe::poll() {
  if (m_pending) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(m_connection, *m_pending, &reply, &error)) return m_tray_running;
    m_pending.reset();
    // An error brings no reply and leaves the former answer standing.
    if (reply) m_tray_running = static_cast<xcb_get_selection_owner_reply_t*>(reply)->owner != XCB_NONE;
    std::free(reply);
    std::free(error);
  }
  ask();
  return m_tray_running;
}

}  // namespace hoonk::linux
