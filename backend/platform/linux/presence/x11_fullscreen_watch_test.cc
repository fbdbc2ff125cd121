#include "platform/linux/presence/x11_fullscreen_watch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <set>
#include <thread>

#include "platform/linux/testing/spin_main_context.h"
#include "testing/test_servers.h"

namespace hoonk {
void PrintTo(const PresenceReason& r, std::ostream* os) {
  *os << "{app_id \"" << r.app_id << "\", app_name \"" << r.app_name << "\"}";
}
}  // namespace hoonk

namespace hoonk::linux {
namespace {

using namespace std::chrono_literals;
using testing::LoopBlock;
using testing::spin_until;
using testing::XvfbServer;

// Plays the window manager's part on an X server that has none: windows, their _NET_WM_STATE and the root's
// _NET_ACTIVE_WINDOW. A client of its own, as a window manager is.
class WindowManagerPart {
 public:
  explicit WindowManagerPart(const std::string& display) : m_c(xcb_connect(display.c_str(), nullptr)) {
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
  }
  ~WindowManagerPart() { xcb_disconnect(m_c); }
  bool ok() const { return !xcb_connection_has_error(m_c); }

  xcb_window_t create_window() {
    xcb_window_t w = xcb_generate_id(m_c);
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, 0, 0, 64, 48, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(m_c, w);
    sync();
    return w;
  }
  // The window's states by name, e.g. {"_NET_WM_STATE_FULLSCREEN"}.
  void set_state(xcb_window_t w, std::vector<const char*> states) {
    std::vector<xcb_atom_t> atoms;
    for (const char* s : states) atoms.push_back(atom(s));
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    sync();
  }
  void set_active(xcb_window_t w) {
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32,
                        1, &w);
    sync();
  }
  // What a window manager does when a film goes full screen.
  void full_screen_with_focus(xcb_window_t w) {
    set_state(w, {"_NET_WM_STATE_FULLSCREEN"});
    set_active(w);
  }
  // What Xlib's XSetClassHint writes: the instance and the class, each ended by a NUL.
  void set_class(xcb_window_t w, const std::string& instance, const std::string& window_class) {
    std::string value = instance + '\0' + window_class + '\0';
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(value.size()), value.data());
    sync();
  }
  // What GTK writes on a GtkApplication's windows.
  void set_gtk_app_id(xcb_window_t w, const std::string& id) {
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_GTK_APPLICATION_ID"), atom("UTF8_STRING"), 8,
                        static_cast<uint32_t>(id.size()), id.data());
    sync();
  }
  void destroy(xcb_window_t w) {
    xcb_destroy_window(m_c, w);
    sync();
  }

 private:
  xcb_atom_t atom(const char* name) {
    auto cookie = xcb_intern_atom(m_c, 0, static_cast<uint16_t>(strlen(name)), name);
    auto* reply = xcb_intern_atom_reply(m_c, cookie, nullptr);
    xcb_atom_t a = reply ? reply->atom : 0;
    std::free(reply);
    return a;
  }
  // Waits until the server has done everything asked so far.
  void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

  xcb_connection_t* m_c;
  xcb_window_t m_root = 0;
};

class X11FullscreenWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto xvfb = XvfbServer::start();
    ASSERT_TRUE(xvfb.ok()) << "this test needs Xvfb: " << xvfb.error();
    m_xvfb = std::move(xvfb).value();
    m_wm = std::make_unique<WindowManagerPart>(m_xvfb->display());
    ASSERT_TRUE(m_wm->ok());
  }

  std::unique_ptr<X11FullscreenWatch> watch(X11FullscreenWatch::AppName app_name = {}) {
    auto watch = X11FullscreenWatch::create(
        m_xvfb->display(), [this](std::uint32_t w) { return m_own.count(w); }, std::move(app_name));
    EXPECT_TRUE(watch.ok()) << watch.error();
    if (!watch.ok()) return nullptr;
    watch.value()->watch([this] { ++m_changes; });
    return std::move(watch).value();
  }

  // Waits for the watch to say `full_screen`; the X server tells it in its own time.
  static bool settles(X11FullscreenWatch& w, bool full_screen) {
    return spin_until([&] { return w.active() == full_screen; });
  }

  std::unique_ptr<XvfbServer> m_xvfb;
  std::unique_ptr<WindowManagerPart> m_wm;
  std::set<std::uint32_t> m_own;
  int m_changes = 0;
};

TEST_F(X11FullscreenWatchTest, FollowsTheActiveWindowsState) {
  auto w = watch();
  ASSERT_TRUE(w);
  EXPECT_FALSE(w->active()) << "nothing is active on a bare server";
  EXPECT_EQ(w->name(), "a full-screen window has focus (X11)");
  auto film = m_wm->create_window();
  auto editor = m_wm->create_window();

  struct Step {
    const char* what;
    std::function<void()> act;
    bool full_screen;
  };
  const Step steps[] = {
      {"a normal window gets focus", [&] { m_wm->set_active(editor); }, false},
      {"a full-screen window gets focus", [&] { m_wm->full_screen_with_focus(film); }, true},
      {"another window gets focus", [&] { m_wm->set_active(editor); }, false},
      {"the film gets focus back", [&] { m_wm->set_active(film); }, true},
      {"the film is minimized but keeps the focus",
       [&] {
         m_wm->set_state(film, {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN"});
       },
       false},
      {"the film is restored", [&] { m_wm->set_state(film, {"_NET_WM_STATE_FULLSCREEN"}); }, true},
      {"the film leaves full screen", [&] { m_wm->set_state(film, {"_NET_WM_STATE_ABOVE"}); }, false},
      {"full screen among other states",
       [&] {
         m_wm->set_state(film, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_FULLSCREEN"});
       },
       true},
      {"the editor goes full screen in the background",
       [&] {
         m_wm->set_state(editor, {"_NET_WM_STATE_FULLSCREEN"});
         m_wm->set_state(film, {});
       },
       false},
      {"no window has focus", [&] { m_wm->set_active(0); }, false},
      {"the editor gets focus", [&] { m_wm->set_active(editor); }, true},
      {"the editor is closed before the focus moves", [&] { m_wm->destroy(editor); }, false},
      {"a window id that no longer exists gets focus", [&] { m_wm->set_active(editor); }, false},
      {"the film full screen again", [&] { m_wm->full_screen_with_focus(film); }, true},
  };
  int transitions = 0;
  bool last = false;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    // A step that should change nothing passes at once; the watch handles events in order, so any change it
    // wrongly made shows in the count of changes once a later step has settled (the last step changes).
    ASSERT_TRUE(settles(*w, step.full_screen));
    transitions += step.full_screen != last;
    last = step.full_screen;
  }
  EXPECT_EQ(m_changes, transitions) << "each change reported once";
}

// The reason names the application, so that the page can show it and the ignore list can overrule it.
TEST_F(X11FullscreenWatchTest, TheReasonNamesTheApplication) {
  struct Case {
    const char* what;
    std::function<void(xcb_window_t)> label;
    std::string app_id;
  };
  const Case cases[] = {
      {"WM_CLASS alone: its class part", [&](xcb_window_t w) { m_wm->set_class(w, "film", "Film"); }, "Film"},
      {"a GTK application id comes first",
       [&](xcb_window_t w) {
         m_wm->set_class(w, "film", "Film");
         m_wm->set_gtk_app_id(w, "org.example.Film");
       },
       "org.example.Film"},
      {"a GTK application id alone", [&](xcb_window_t w) { m_wm->set_gtk_app_id(w, "org.example.Film"); },
       "org.example.Film"},
      {"an empty GTK application id: the class",
       [&](xcb_window_t w) {
         m_wm->set_class(w, "film", "Film");
         m_wm->set_gtk_app_id(w, "");
       },
       "Film"},
      {"a WM_CLASS with no class part: unnamed", [&](xcb_window_t w) { m_wm->set_class(w, "film", ""); }, ""},
      {"neither: unnamed", [](xcb_window_t) {}, ""},
      {"a Latin-1 class comes out as UTF-8", [&](xcb_window_t w) { m_wm->set_class(w, "x", "Cin\xe9"); },
       "Cin\u00e9"},
  };
  auto w = watch([](const std::string& id) { return id == "org.example.Film" ? "Film Player" : ""; });
  ASSERT_TRUE(w);
  auto editor = m_wm->create_window();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto film = m_wm->create_window();
    c.label(film);
    m_wm->full_screen_with_focus(film);
    ASSERT_TRUE(settles(*w, true));
    const std::string name = c.app_id == "org.example.Film" ? "Film Player" : "";
    EXPECT_EQ(w->reasons(), (std::vector{PresenceReason{PresenceKind::FullScreen, c.app_id, name, ""}}));
    m_wm->set_active(editor);
    ASSERT_TRUE(settles(*w, false));
    EXPECT_EQ(w->reasons(), std::vector<PresenceReason>{});
  }
}

// A window that names itself after it went full screen (a toolkit that sets its class late) is named then.
TEST_F(X11FullscreenWatchTest, ANameGivenLaterIsTaken) {
  auto film = m_wm->create_window();
  auto w = watch();
  ASSERT_TRUE(w);
  m_wm->full_screen_with_focus(film);
  ASSERT_TRUE(settles(*w, true));
  const int changes = m_changes;
  m_wm->set_class(film, "film", "Film");
  ASSERT_TRUE(spin_until([&] { return !w->reasons().empty() && w->reasons()[0].app_id == "Film"; }));
  EXPECT_EQ(m_changes, changes + 1) << "a new name is a change";
}

TEST_F(X11FullscreenWatchTest, AFullScreenWindowThatHasFocusAtStartCounts) {
  auto film = m_wm->create_window();
  m_wm->full_screen_with_focus(film);
  m_wm->set_class(film, "film", "Film");
  auto w = watch();
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->active());
  EXPECT_EQ(w->reasons(), (std::vector{PresenceReason{PresenceKind::FullScreen, "Film", "", ""}}));
}

// Our own window full screen is the user looking at us, not at a film.
TEST_F(X11FullscreenWatchTest, OurOwnWindowNeverCounts) {
  auto ours = m_wm->create_window();
  auto film = m_wm->create_window();
  m_own.insert(ours);
  auto w = watch();
  ASSERT_TRUE(w);
  m_wm->full_screen_with_focus(ours);
  // Then a film: once the watch has seen it, it has seen our window before.
  m_wm->full_screen_with_focus(film);
  ASSERT_TRUE(settles(*w, true));
  EXPECT_EQ(m_changes, 1) << "our window never counted";
  m_wm->set_active(ours);
  EXPECT_TRUE(settles(*w, false));
}

// The X server busy (here: stopped) while the focus moves must not hold the main loop: the watch asks and
// takes the answer when it comes.
TEST_F(X11FullscreenWatchTest, AServerThatDoesNotAnswerNeverHoldsTheMainLoop) {
  auto film = m_wm->create_window();
  m_wm->set_state(film, {"_NET_WM_STATE_FULLSCREEN"});
  auto w = watch();
  ASSERT_TRUE(w);
  m_wm->set_active(film);
  // The server has sent the watch its PropertyNotify by now; it answers nothing more until it is let go.
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(::kill(m_xvfb->pid(), SIGSTOP), 0);
  std::thread let_go([pid = m_xvfb->pid()] {
    std::this_thread::sleep_for(3s);
    ::kill(pid, SIGCONT);
  });
  LoopBlock block;
  spin_until([] { return false; }, 1500ms, &block);
  const bool settled_while_stopped = w->active();
  let_go.join();
  EXPECT_LT(block.longest, 1s) << "the main loop was held for "
                               << std::chrono::duration_cast<std::chrono::milliseconds>(block.longest).count()
                               << " ms";
  EXPECT_FALSE(settled_while_stopped) << "the answer cannot have come from a stopped server";
  EXPECT_TRUE(settles(*w, true)) << "the answer is taken once it comes";
}

TEST_F(X11FullscreenWatchTest, TheServerGoingAwayEndsIt) {
  auto film = m_wm->create_window();
  m_wm->full_screen_with_focus(film);
  auto w = watch();
  ASSERT_TRUE(w && w->active());
  m_wm.reset();
  m_xvfb->stop();
  EXPECT_TRUE(settles(*w, false));
}

TEST(X11FullscreenWatchCreateTest, FailsWithoutAServer) {
  struct Case {
    std::string display;
    std::string reason;
  };
  for (const auto& [display, reason] :
       std::vector<Case>{{"", "DISPLAY is not set"}, {":4093", "cannot open X display :4093"}}) {
    auto watch = X11FullscreenWatch::create(display, nullptr);
    ASSERT_FALSE(watch.ok()) << display;
    EXPECT_EQ(watch.error(), reason);
  }
}

}  // namespace
}  // namespace hoonk::linux
