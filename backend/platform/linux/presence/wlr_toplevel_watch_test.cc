/*
 * Runs WlrToplevelWatch against a fake compositor, reached by its socket path, and checks which
 * toplevel it says holds the user. The tests open, change and close toplevels on the compositor
 * side, then spin the main context until the watch catches up, since changes reach it only from
 * there. To show that a toplevel does not hold, they open a marker window after it and wait for
 * that one, so no test relies on a fixed delay.
 */
#include "platform/linux/presence/wlr_toplevel_watch.h"

#include <gtest/gtest.h>

#include "platform/linux/testing/fake_toplevel_compositor.h"
#include "platform/linux/testing/spin_main_context.h"

namespace hoonk::linux {
namespace {

using testing::FakeToplevelCompositor;
using S = FakeToplevelCompositor::State;

constexpr char kOwnApp[] = "io.github.hoonk.Test";
constexpr char kFilm[] = "org.example.Film";
// Always full screen with the focus: once the watch holds for it, it has read everything sent before it.
constexpr char kMarker[] = "org.example.Marker";

std::unique_ptr<FakeToplevelCompositor> start_compositor(bool offer_manager = true) {
  auto compositor = FakeToplevelCompositor::start(offer_manager);
  EXPECT_TRUE(compositor.ok()) << (compositor.ok() ? "" : compositor.error());
  return std::move(compositor).value();
}

// Only kFilm has a name for people here; any other app id gets an empty one.
std::unique_ptr<WlrToplevelWatch> watch_on(const FakeToplevelCompositor& compositor) {
  auto watch = WlrToplevelWatch::create(
      compositor.socket_path(), [](const std::string& id) { return id == kOwnApp; },
      [](const std::string& id) { return id == kFilm ? std::string("Film") : std::string(); });
  EXPECT_TRUE(watch.ok()) << (watch.ok() ? "" : watch.error());
  return std::move(watch).value();
}

// The app id the watch names, once it holds; "" while it does not.
std::string holder(const WlrToplevelWatch& watch) {
  auto reasons = watch.reasons();
  return reasons.empty() ? "" : reasons[0].app_id;
}

TEST(WlrToplevelWatchTest, OnlyTheActivatedToplevelFullScreenAndShownHoldsTheUserAndNeverOurOwn) {
  struct Case {
    const char* what;
    const char* app_id;
    std::vector<std::uint32_t> states;
    bool holds;
  };
  // The rows after the first each break one condition: no focus, not full screen, minimized, or
  // our own app id.
  const Case cases[] = {
      {"activated and full screen", kFilm, {S::Activated, S::FullScreen}, true},
      {"full screen without the focus", kFilm, {S::FullScreen}, false},
      {"activated, maximized", kFilm, {S::Activated, S::Maximized}, false},
      {"minimized while still activated", kFilm, {S::Activated, S::FullScreen, S::Minimized}, false},
      {"our own window", kOwnApp, {S::Activated, S::FullScreen}, false},
  };
  auto compositor = start_compositor();
  auto watch = watch_on(*compositor);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int toplevel = compositor->open(c.app_id, c.states);
    // Opened second on purpose. In the first row both windows qualify and the film, opened
    // earlier, must be the one named; in the others only the marker can make active() true, and by
    // then the row's toplevel has been read.
    const int marker = compositor->open(kMarker, {S::Activated, S::FullScreen});
    ASSERT_TRUE(::hoonk::testing::spin_until([&] { return watch->active(); }));
    EXPECT_EQ(holder(*watch), c.holds ? c.app_id : kMarker);
    compositor->close(toplevel);
    compositor->close(marker);
    // One watch serves all rows, so it must be idle again first; otherwise the next row's wait
    // would end at once on the old marker.
    ASSERT_TRUE(::hoonk::testing::spin_until([&] { return !watch->active(); }));
  }
}

TEST(WlrToplevelWatchTest, NamesTheFilmAndFollowsItUntilItLeavesOrCloses) {
  auto compositor = start_compositor();
  // Already playing before Hoonk starts: known once the watch is made.
  const int film = compositor->open(kFilm, {S::Activated, S::FullScreen});
  auto watch = watch_on(*compositor);
  int changes = 0;
  watch->watch([&] { ++changes; });
  // No spinning before this: create() has already read the toplevels that were open.
  ASSERT_TRUE(watch->active());
  EXPECT_EQ(watch->reasons(), (std::vector<PresenceReason>{{PresenceKind::FullScreen, kFilm, "Film", ""}}));

  // Leaving full screen ends it, coming back starts it again, closing ends it: one change each.
  compositor->set(film, {S::Activated});
  ASSERT_TRUE(::hoonk::testing::spin_until([&] { return !watch->active(); }));
  compositor->set(film, {S::Activated, S::FullScreen});
  ASSERT_TRUE(::hoonk::testing::spin_until([&] { return watch->active(); }));
  compositor->close(film);
  ASSERT_TRUE(::hoonk::testing::spin_until([&] { return !watch->active(); }));
  // Counted from watch() on, so the film that already held adds nothing: off is 1, on again is 2,
  // closed is 3.
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(watch->reasons().empty());
}

TEST(WlrToplevelWatchTest, AStateGroupLeftOpenChangesNothingUntilDone) {
  auto compositor = start_compositor();
  const int film = compositor->open(kFilm, {S::Activated});
  auto watch = watch_on(*compositor);
  // Sent before the marker opens, so once the marker holds, the watch has received these states
  // too and is keeping them back.
  compositor->set(film, {S::Activated, S::FullScreen}, /*done=*/false);
  const int marker = compositor->open(kMarker, {S::Activated, S::FullScreen});
  ASSERT_TRUE(::hoonk::testing::spin_until([&] { return watch->active(); }));
  EXPECT_EQ(holder(*watch), kMarker) << "the film's states are not done yet";
  compositor->done(film);
  // The film takes over from the marker while active() stays true, so the wait is on the holder's
  // app id.
  ASSERT_TRUE(::hoonk::testing::spin_until([&] { return holder(*watch) == kFilm; }));
  compositor->close(marker);
}

TEST(WlrToplevelWatchTest, ACompositorThatGoesAwayHoldsNobody) {
  auto compositor = start_compositor();
  compositor->open(kFilm, {S::Activated, S::FullScreen});
  auto watch = watch_on(*compositor);
  int changes = 0;
  watch->watch([&] { ++changes; });
  ASSERT_TRUE(watch->active());
  compositor.reset();
  ASSERT_TRUE(::hoonk::testing::spin_until([&] { return !watch->active(); }));
  // Losing the connection is told like any other end of holding, and only once.
  EXPECT_EQ(changes, 1);
}

TEST(WlrToplevelWatchTest, ACompositorWithoutTheListIsNamedInTheFailure) {
  auto compositor = start_compositor(/*offer_manager=*/false);
  auto watch = WlrToplevelWatch::create(compositor->socket_path(), {});
  ASSERT_FALSE(watch.ok());
  // Only the fixed part of the text is compared, not the compositor's name that goes with it.
  EXPECT_NE(watch.error().find("does not offer zwlr_foreign_toplevel_manager_v1"), std::string::npos)
      << watch.error();
  EXPECT_FALSE(WlrToplevelWatch::create("", {}).ok());
}

}  // namespace
}  // namespace hoonk::linux
