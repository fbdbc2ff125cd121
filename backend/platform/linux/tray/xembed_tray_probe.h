// Whether an XEmbed tray is running on an X screen (it owns the selection _NET_SYSTEM_TRAY_S<screen>), asked
// of the X server without waiting for its answer: the question goes out on Xlib's own connection through XCB,
// the GTK loop reads the reply with the rest of the X traffic, and poll() picks it up later. Main thread
// only.
#pragma once

#include <xcb/xcb.h>

#include <optional>

typedef struct _XDisplay Display;

namespace hoonk::linux {

class XembedTrayProbe {
 public:
  // `selection`: the atom of _NET_SYSTEM_TRAY_S<screen>. Sends the first question.
  XembedTrayProbe(Display* display, xcb_atom_t selection);
  ~XembedTrayProbe();
  XembedTrayProbe(const XembedTrayProbe&) = delete;
  XembedTrayProbe& operator=(const XembedTrayProbe&) = delete;

  // The latest answer (nothing while the first is still out), and a new question if the last one is in.
  std::optional<bool> poll();

 private:
  void ask();

  xcb_connection_t* m_connection;
  xcb_atom_t m_selection;
  std::optional<unsigned int> m_pending;  // the sequence number of the question on its way
  std::optional<bool> m_tray_running;
};

}  // namespace hoonk::linux
