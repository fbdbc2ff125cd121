/*
 * Drives the tray code through a fake platform whose log records the icons created and the calls
 * made on them. The first tests check menu items and menus alone; the rest build an app, create an
 * icon through the builder and compare the log with the core's own state. Events are sent in
 * through the logged host, as a platform would send them. The log is declared before the app in
 * each test, so it outlives the app and can be read after the app is gone.
 */
#include "shell/tray.h"

#include <gtest/gtest.h>

#include "shell/app.h"
#include "shell/builder.h"
#include "testing/fake_platform.h"

namespace hoonk {
namespace {

using testing::FakePlatform;

// Sixteen bytes, exactly a 2 by 2 image at four bytes per pixel. Static storage keeps them valid
// for icons that refer to them without copying.
const std::uint8_t kPixels[2 * 2 * 4] = {};

std::unique_ptr<App> make_app(FakePlatform::Log& log) {
  // Static because the context holds only a pointer to the assets, which must stay valid after
  // this function returns.
  static std::vector<AssetEntry> none;
  static AssetTable assets(none);
  Context context;
  context.config.identifier = "io.example.Test";
  context.config.product_name = "Test";
  context.assets = &assets;
  auto app = Builder().build(std::move(context), std::make_unique<FakePlatform>(log));
  EXPECT_TRUE(app);
  return std::move(app).value();
}

TEST(MenuItem, NeedsAnIdAndALabel) {
  EXPECT_TRUE(MenuItem::create("show", "Show", MenuItem::State::Enabled, std::nullopt));
  EXPECT_EQ(MenuItem::create("", "Show", MenuItem::State::Enabled, std::nullopt).error(),
            "a menu item needs an id");
  EXPECT_EQ(MenuItem::create("show", "", MenuItem::State::Enabled, std::nullopt).error(),
            "the menu item `show` needs a label");
}

TEST(Menu, KeepsOrderAndRefusesADuplicateId) {
  Menu menu;
  // Items are built directly here, without create(), so append() alone is under test.
  ASSERT_TRUE(menu.append(MenuItem{"show", "Show"}));
  ASSERT_TRUE(menu.append(MenuItem{"quit", "Quit"}));
  auto again = menu.append(MenuItem{"show", "Show again"});
  ASSERT_FALSE(again);
  // Asserted, not just expected: the indexing below needs both items to be there.
  ASSERT_EQ(menu.items().size(), 2u);
  EXPECT_EQ(menu.items()[0].id, "show");
  EXPECT_EQ(menu.items()[1].id, "quit");
}

TEST(TrayIconBuilder, HandsTheSpecToThePlatformAndRoutesEventsWithTheIconsId) {
  FakePlatform::Log log;
  auto app = make_app(log);
  std::vector<std::string> menu_events;
  std::vector<TrayIconEvent> icon_events;
  Menu menu;
  ASSERT_TRUE(menu.append(MenuItem{"show", "Show"}));
  auto icon = TrayIconBuilder()
                  .menu(std::move(menu))
                  .icon(Icon{2, 2, kPixels})
                  .on_menu_event([&](App& a, const MenuEvent& e) {
                    EXPECT_EQ(&a, app.get());
                    menu_events.push_back(e.id);
                  })
                  .on_tray_icon_event([&](TrayIcon& t, const TrayIconEvent& e) {
                    EXPECT_EQ(&t.app(), app.get());
                    icon_events.push_back(e);
                  })
                  .build(*app);
  ASSERT_TRUE(icon) << icon.error();
  ASSERT_EQ(log.trays.size(), 1u);
  const auto& spec = log.trays[0]->spec;
  EXPECT_EQ(spec.id, icon.value()->id());
  EXPECT_EQ(spec.app_id, "io.example.Test");
  EXPECT_EQ(spec.title, "Test");
  // Comparing addresses shows that the image reaches the platform as a view of the same bytes, not
  // as a copy.
  EXPECT_EQ(spec.icon.rgba.data(), kPixels);
  ASSERT_EQ(spec.menu.items().size(), 1u);
  EXPECT_EQ(app->get_tray_icon(icon.value()->id()), icon.value());

  log.trays[0]->host->on_tray_menu_event(MenuEvent{"show"});
  // The made-up id must not reach the handler; the check below expects the icon's own id in its
  // place.
  log.trays[0]->host->on_tray_icon_event(TrayIconEvent{.kind = TrayIconEvent::Kind::Click, .id = "whatever"});
  EXPECT_EQ(menu_events, std::vector<std::string>{"show"});
  ASSERT_EQ(icon_events.size(), 1u);
  EXPECT_EQ(icon_events[0].id, icon.value()->id());

  // The app keeps the icon until it ends.
  EXPECT_TRUE(log.trays[0]->alive);
  // Destroying the app destroys its TrayIcon, which releases the platform's icon. The log entry
  // remains and notes that the icon is gone.
  app.reset();
  EXPECT_FALSE(log.trays[0]->alive);
}

// An item's state is the core's to keep and the platform's to show; unknown ids and no-op changes stop here.
TEST(TrayIcon, SetsAnItemsEnabledStateThroughThePlatform) {
  FakePlatform::Log log;
  auto app = make_app(log);
  Menu menu;
  ASSERT_TRUE(menu.append(MenuItem{"show", "Show"}));
  // Starts disabled, so that the first call below is a real change.
  ASSERT_TRUE(menu.append(MenuItem{"resume", "Resume", false}));
  auto icon = TrayIconBuilder().menu(std::move(menu)).icon(Icon{2, 2, kPixels}).build(*app);
  ASSERT_TRUE(icon) << icon.error();
  TrayIcon& tray = *icon.value();

  ASSERT_TRUE(tray.set_item_enabled("resume", true));
  // Repeats the state just set, so it succeeds without reaching the platform: four calls in all,
  // one of them failing, leave two entries in the log.
  ASSERT_TRUE(tray.set_item_enabled("resume", true));
  ASSERT_TRUE(tray.set_item_enabled("show", false));
  auto missing = tray.set_item_enabled("pause", false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the tray menu has no item `pause`");
  EXPECT_EQ(log.trays[0]->enabled_changes, (std::vector<std::string>{"resume on", "show off"}));
  EXPECT_FALSE(tray.menu().items()[0].enabled);
  EXPECT_TRUE(tray.menu().items()[1].enabled);
}

TEST(TrayIconBuilder, FailsWithoutAnImageOrWhenThePlatformFails) {
  FakePlatform::Log log;
  auto app = make_app(log);
  EXPECT_EQ(TrayIconBuilder().build(*app).error(), "the tray icon has no image");
  // 3 by 2 needs 24 bytes and kPixels has 16, so this fails with the same error as having no image
  // at all.
  EXPECT_EQ(TrayIconBuilder().icon(Icon{3, 2, kPixels}).build(*app).error(), "the tray icon has no image");
  // From here the fake refuses to create icons; its text comes back behind the builder's own
  // prefix.
  log.fail_tray = "no session";
  EXPECT_EQ(TrayIconBuilder().icon(Icon{2, 2, kPixels}).build(*app).error(),
            "cannot create the tray icon: no session");
  // Holds for all three builds: the first two return before the platform is asked, and the third
  // is refused by it.
  EXPECT_TRUE(log.trays.empty());
}

}  // namespace
}  // namespace hoonk
