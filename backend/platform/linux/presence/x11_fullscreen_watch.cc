#include "platform/linux/presence/x11_fullscreen_watch.h"

#include <glib-unix.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply, xcb_wait_for_reply: answers by sequence number

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace hoonk::linux {

namespace {

struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// XCB hands out replies, events and errors in malloc'd memory.
template <class T>
struct Freed {
  void operator()(T* p) const { std::free(p); }
};
template <class T>
using XcbPtr = std::unique_ptr<T, Freed<T>>;

// Another client's words, for the page and the list of applications: bytes that are not UTF-8 are replaced.
std::string valid_utf8(const std::string& bytes) {
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return bytes;
  char* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string result = valid;
  g_free(valid);
  return result;
}

std::string latin1_to_utf8(const std::string& latin1) {
  std::string utf8;
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

}  // namespace

struct X11FullscreenWatch::Connection {
  std::unique_ptr<xcb_connection_t, Disconnect> c;
  xcb_window_t root = 0;
  xcb_atom_t active_window = 0;  // _NET_ACTIVE_WINDOW
  xcb_atom_t wm_state = 0;       // _NET_WM_STATE
  xcb_atom_t full_screen = 0;    // _NET_WM_STATE_FULLSCREEN
  xcb_atom_t hidden = 0;         // _NET_WM_STATE_HIDDEN: minimized
  xcb_atom_t gtk_app_id = 0;     // _GTK_APPLICATION_ID: a GtkApplication's id on its windows
  xcb_atom_t utf8_string = 0;    // UTF8_STRING

  // Waits for the server: only while the watch is made, before anything else runs.
  xcb_atom_t intern(const char* name) {
    auto cookie =
        xcb_intern_atom(c.get(), 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
    XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c.get(), cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }
  bool select_now(xcb_window_t window, uint32_t mask) {
    auto cookie = xcb_change_window_attributes_checked(c.get(), window, XCB_CW_EVENT_MASK, &mask);
    XcbPtr<xcb_generic_error_t> error(xcb_request_check(c.get(), cookie));
    return !error;
  }
};

// The property's 32-bit items (windows, atoms); empty when it is absent, of another type, or the window is
// gone (no reply).
std::vector<uint32_t> X11FullscreenWatch::items(void* property_reply, uint32_t type) {
  auto* reply = static_cast<xcb_get_property_reply_t*>(property_reply);
  if (!reply || reply->type != type || reply->format != 32) return {};
  auto* items = static_cast<uint32_t*>(xcb_get_property_value(reply));
  return std::vector<uint32_t>(items, items + xcb_get_property_value_length(reply) / 4);
}

// The property's bytes; empty when it is absent, of another type, or the window is gone.
std::string X11FullscreenWatch::text(void* property_reply, uint32_t type) {
  auto* reply = static_cast<xcb_get_property_reply_t*>(property_reply);
  if (!reply || reply->type != type || reply->format != 8) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<size_t>(xcb_get_property_value_length(reply)));
}

X11FullscreenWatch::X11FullscreenWatch(std::unique_ptr<Connection> connection, OwnWindow own,
                                       AppName app_name)
    : m_connection(std::move(connection)), m_own(std::move(own)), m_app_name(std::move(app_name)) {}

X11FullscreenWatch::~X11FullscreenWatch() {
  if (m_source) g_source_remove(m_source);
}

Result<std::unique_ptr<X11FullscreenWatch>> X11FullscreenWatch::create(const std::string& display_name,
                                                                       OwnWindow own, AppName app_name) {
  if (display_name.empty()) return make_error("DISPLAY is not set");
  auto connection = std::make_unique<Connection>();
  int screen_number = 0;
  connection->c.reset(xcb_connect(display_name.c_str(), &screen_number));
  if (xcb_connection_has_error(connection->c.get()))
    return make_error("cannot open X display " + display_name);
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection->c.get()));
  for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return make_error("X display " + display_name + " has no such screen");
  connection->root = screens.data->root;
  connection->active_window = connection->intern("_NET_ACTIVE_WINDOW");
  connection->wm_state = connection->intern("_NET_WM_STATE");
  connection->full_screen = connection->intern("_NET_WM_STATE_FULLSCREEN");
  connection->hidden = connection->intern("_NET_WM_STATE_HIDDEN");
  connection->gtk_app_id = connection->intern("_GTK_APPLICATION_ID");
  connection->utf8_string = connection->intern("UTF8_STRING");
  if (!connection->active_window || !connection->wm_state || !connection->full_screen ||
      !connection->hidden || !connection->gtk_app_id || !connection->utf8_string)
    return make_error("cannot intern the window manager's atoms on " + display_name);
  // Listen first, then read, so that no change falls between the two.
  if (!connection->select_now(connection->root, XCB_EVENT_MASK_PROPERTY_CHANGE))
    return make_error("cannot watch the root window of " + display_name);

  std::unique_ptr<X11FullscreenWatch> watch(
      new X11FullscreenWatch(std::move(connection), std::move(own), std::move(app_name)));
  // What has focus now is known before the watch is handed out; from here on nothing waits for the server.
  xcb_connection_t* c = watch->m_connection->c.get();
  auto cookie = xcb_get_property(c, 0, watch->m_connection->root, watch->m_connection->active_window,
                                 XCB_ATOM_WINDOW, 0, 1);
  watch->m_pending.push_back({Pending::ActiveWindow, cookie.sequence, 0});
  while (!watch->m_pending.empty()) {
    Pending asked = watch->m_pending.front();
    watch->m_pending.pop_front();
    xcb_generic_error_t* error = nullptr;
    void* reply = nullptr;
    if (asked.kind == Pending::Select)
      error = xcb_request_check(c, xcb_void_cookie_t{asked.sequence});
    else
      reply = xcb_wait_for_reply(c, asked.sequence, &error);
    XcbPtr<void> answer(reply);
    XcbPtr<xcb_generic_error_t> failed(error);
    watch->answer(asked, answer.get(), failed != nullptr);
  }
  int fd = xcb_get_file_descriptor(c);
  watch->m_source = g_unix_fd_add(
      fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](gint fd, GIOCondition condition, gpointer self) -> gboolean {
        return X11FullscreenWatch::on_readable(fd, condition, self);
      },
      watch.get());
  // Events that arrived with the replies above wait in XCB's queue, not on the socket.
  watch->drain();
  return watch;
}

int X11FullscreenWatch::on_readable(int, unsigned, void* self) {
  auto* watch = static_cast<X11FullscreenWatch*>(self);
  if (watch->drain()) return G_SOURCE_CONTINUE;
  // The X server went away: nothing more can be known, and nothing holds the user here.
  watch->m_source = 0;
  watch->m_pending.clear();
  watch->settle(false);
  return G_SOURCE_REMOVE;
}

bool X11FullscreenWatch::drain() {
  auto& x = *m_connection;
  // Replies come back in the order the requests went out, and handling one may send more; events may come in
  // between. Take whatever has arrived until neither the queues nor the socket hold anything.
  for (bool progress = true; progress && !xcb_connection_has_error(x.c.get());) {
    progress = false;
    while (!m_pending.empty()) {
      void* reply = nullptr;
      xcb_generic_error_t* error = nullptr;
      if (!xcb_poll_for_reply(x.c.get(), m_pending.front().sequence, &reply, &error)) break;
      XcbPtr<void> reply_owner(reply);
      XcbPtr<xcb_generic_error_t> error_owner(error);
      Pending asked = m_pending.front();
      m_pending.pop_front();
      progress = true;
      answer(asked, reply, error != nullptr);
    }
    if (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(x.c.get())}) {
      progress = true;
      handle_event(event.get());
    }
  }
  return !xcb_connection_has_error(x.c.get());
}

void X11FullscreenWatch::answer(const Pending& asked, void* reply, bool failed) {
  switch (asked.kind) {
    case Pending::ActiveWindow:
      return on_active_window(reply);
    case Pending::Select:
      // The window went before we could watch it: until the manager names another, nobody holds the user.
      if (failed && asked.window == m_active) {
        m_active = 0;
        settle(false);
      }
      return;
    case Pending::State:
      return on_state(asked.window, reply);
    case Pending::GtkAppId:
      if (asked.window == m_active) m_gtk_app_id = valid_utf8(text(reply, m_connection->utf8_string));
      return;
    case Pending::Class:
      if (asked.window == m_active) on_class(reply);
      return;
  }
}

void X11FullscreenWatch::handle_event(void* generic) {
  auto& x = *m_connection;
  auto* event = static_cast<xcb_generic_event_t*>(generic);
  switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
      auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
      if (e->window == x.root && e->atom == x.active_window)
        ask_active_window();
      else if (e->window == m_active && e->atom == x.wm_state)
        ask_state();
      else if (e->window == m_active && (e->atom == x.gtk_app_id || e->atom == XCB_ATOM_WM_CLASS)) {
        // Named anew: the state is read after the names so that the change is told once, with both.
        ask_names();
        ask_state();
      }
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
      // A window manager names another window soon; until then a window that is gone holds nobody.
      if (e->window == m_active) {
        m_active = 0;
        settle(false);
      }
      break;
    }
    default:
      // Errors of requests whose outcome does not matter (no longer watching a window that is gone) and
      // events asked for by nobody.
      break;
  }
}

void X11FullscreenWatch::ask_active_window() {
  auto& x = *m_connection;
  auto cookie = xcb_get_property(x.c.get(), 0, x.root, x.active_window, XCB_ATOM_WINDOW, 0, 1);
  m_pending.push_back({Pending::ActiveWindow, cookie.sequence, 0});
  xcb_flush(x.c.get());
}

void X11FullscreenWatch::ask_state() {
  if (!m_active) return settle(false);
  auto& x = *m_connection;
  auto cookie = xcb_get_property(x.c.get(), 0, m_active, x.wm_state, XCB_ATOM_ATOM, 0, kMaxStates);
  m_pending.push_back({Pending::State, cookie.sequence, m_active});
  xcb_flush(x.c.get());
}

void X11FullscreenWatch::ask_names() {
  auto& x = *m_connection;
  auto gtk = xcb_get_property(x.c.get(), 0, m_active, x.gtk_app_id, x.utf8_string, 0, kMaxNameItems);
  m_pending.push_back({Pending::GtkAppId, gtk.sequence, m_active});
  auto wm_class =
      xcb_get_property(x.c.get(), 0, m_active, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kMaxNameItems);
  m_pending.push_back({Pending::Class, wm_class.sequence, m_active});
}

void X11FullscreenWatch::on_active_window(void* property_reply) {
  auto& x = *m_connection;
  auto named = items(property_reply, XCB_ATOM_WINDOW);
  xcb_window_t window = named.empty() ? 0 : named[0];
  if (window == m_active) return ask_state();
  if (m_active) {
    // Unchecked: the old window may be gone, and its error is then just dropped in drain().
    uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(x.c.get(), m_active, XCB_CW_EVENT_MASK, &none);
  }
  m_active = window;
  m_gtk_app_id.clear();
  m_named.clear();
  if (!m_active || (m_own && m_own(m_active))) {
    // Nobody's, or ours: our own window full screen is the user looking at Hoonk, not at a film.
    m_active = 0;
    xcb_flush(x.c.get());
    return settle(false);
  }
  // Watch it, then read whose it is and its state: a change after the read is then reported, and the names
  // are known by the time the state is. Whether the window still exists shows in the answer to the first
  // request.
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  auto select = xcb_change_window_attributes_checked(x.c.get(), m_active, XCB_CW_EVENT_MASK, &mask);
  m_pending.push_back({Pending::Select, select.sequence, m_active});
  ask_names();
  ask_state();
}

void X11FullscreenWatch::on_state(std::uint32_t window, void* property_reply) {
  // The answer for a window that lost the focus since it was asked says nothing about the one that has it.
  if (window != m_active) return;
  auto& x = *m_connection;
  bool full_screen = false, hidden = false;
  for (uint32_t atom : items(property_reply, XCB_ATOM_ATOM)) {
    full_screen |= atom == x.full_screen;
    hidden |= atom == x.hidden;
  }
  // A minimized film that still has the focus (some window managers leave it so) is not being watched.
  settle(full_screen && !hidden);
}

void X11FullscreenWatch::on_class(void* property_reply) {
  // "instance\0class\0", in Latin-1 (type STRING); the class is the application's, as its desktop names it
  // (StartupWMClass).
  const std::string value = text(property_reply, XCB_ATOM_STRING);
  const size_t end = value.find('\0');
  const std::string window_class =
      end == std::string::npos ? "" : value.substr(end + 1, value.find('\0', end + 1) - end - 1);
  m_named = m_gtk_app_id.empty() ? latin1_to_utf8(window_class) : m_gtk_app_id;
}

void X11FullscreenWatch::settle(bool full_screen) {
  // Whose window it is matters only while it holds the user.
  const std::string app_id = full_screen ? m_named : "";
  if (full_screen == m_full_screen && app_id == m_app_id) return;
  if (app_id != m_app_id) m_app_title = app_id.empty() || !m_app_name ? "" : m_app_name(app_id);
  m_full_screen = full_screen;
  m_app_id = app_id;
  if (m_changed) m_changed();
}

std::vector<PresenceReason> X11FullscreenWatch::reasons() const {
  if (!m_full_screen) return {};
  return {PresenceReason{PresenceKind::FullScreen, m_app_id, m_app_title, ""}};
}

}  // namespace hoonk::linux
