/*
 * Checks the compiled-in configuration and the page's grant table against values written out by
 * hand. The icon tests look at sizes and at pixels inside the RGBA data, so a wrong or cut-off
 * picture fails as well as a missing one. The grant tests first check the table's order and
 * uniqueness, then its exact content, so a deliberate change to the configuration or the grants
 * has to be made here too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "config/app_config.h"
#include "config/grant_table.h"

namespace hoonk {
namespace {

// The expected values are repeated as literals instead of taken from the configuration's
// constants, so a changed label or size shows up here.
TEST(AppConfig, MainWindowIsHiddenFixedSize) {
  AppConfig config = app_config();
  EXPECT_EQ(config.product_name, "Hoonk");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.package.authors, "you");
  EXPECT_EQ(config.package.description, "Back to work focus app");
  // Asserted rather than expected, because the next line indexes the list and must not run on an
  // empty one.
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowConfig& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Hoonk");
  EXPECT_EQ(main.width, 350);
  EXPECT_EQ(main.height, 500);
  EXPECT_FALSE(main.resizable);
  EXPECT_FALSE(main.visible);
  // A release build serves its own page; a development build names the page server it was configured with.
  const std::string expected_dev_server = HOONK_EXPECTED_DEV_SERVER_URL;
  // An empty expected address stands for an unset field, so the configuration must hold no value
  // at all, not an empty string.
  EXPECT_EQ(config.dev_server_url, expected_dev_server.empty() ? std::nullopt : std::optional(expected_dev_server));
}

// Four bytes a pixel: 32 * 32 * 4 = 4096.
TEST(AppConfig, DefaultIconIsOpaque32x32Rgba) {
  Icon icon = app_config().default_icon;
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // Alpha is the fourth byte of each pixel, so the walk starts at 3 and steps by 4; i / 4 turns
  // the byte offset back into a pixel number for the message.
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) ASSERT_EQ(icon.rgba[i], 255) << "pixel " << i / 4;
}

// The sizes drawn from the SVG: whole images, the tray's edge to edge and opaque like the default icon, the
// window's with the rounded corners of the installed icon; both the same orange at the top left.
TEST(AppConfig, IconSizesAreWholeImagesOfTheIcon) {
  const AppConfig config = app_config();
  struct Case {
    const char* name;
    std::vector<Icon> icons;
    bool opaque_corner;
  };
  // at(0) throws if there is no window, which fails the test instead of reading past the list.
  for (const Case& c : {Case{"tray", config.tray_icons, true}, Case{"window", config.windows.at(0).icons, false}}) {
    ASSERT_FALSE(c.icons.empty()) << c.name;
    // Starting from 0 also rejects an icon of no width. Each width must exceed the one before, so
    // 16, 32, 32 would fail at the second 32.
    int previous = 0;
    for (const Icon& icon : c.icons) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(icon.width));
      EXPECT_EQ(icon.width, icon.height);
      EXPECT_GT(icon.width, previous) << "smallest first, each size once";
      previous = icon.width;
      // Checked before any pixel is read, so the offsets below stay inside the data.
      ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(icon.width) * icon.height * 4);
      // Byte 3 is the alpha of the first pixel. Comparing two booleans checks both ways: the
      // tray's corner must be opaque and the window's must not be.
      EXPECT_EQ(icon.rgba[3] == 255, c.opaque_corner) << "the top left corner's alpha";
      // Just inside the corner: the background gradient starts orange (much red, some green, little blue).
      const std::size_t at = (static_cast<std::size_t>(icon.width / 4) * icon.width + icon.width / 4) * 4;
      // The sample lies a quarter of the way in from the left and the top, clear of the rounded
      // corner. For a 32-pixel icon that is row 8, column 8, so the offset is (8 * 32 + 8) * 4 =
      // 1056. Offset at is red, at + 2 blue and at + 3 alpha.
      EXPECT_EQ(icon.rgba[at + 3], 255);
      EXPECT_GT(icon.rgba[at], 200);
      EXPECT_LT(icon.rgba[at + 2], 150);
    }
  }
}

// A paused and a quiet Hoonk look different in the tray at every size a tray may ask for: a picture of their own,
// whole and edge to edge, not the application's icon again.
TEST(AppConfig, TheTrayHasADistinctPictureForEachLookAtEverySize) {
  const AppConfig config = app_config();
  // Pointers into config, which lives to the end of the test; the looks are numbered 0 normal, 1
  // paused and 2 quiet in the messages.
  const std::vector<Icon>* looks[] = {&config.tray_icons, &config.tray_paused_icons, &config.tray_quiet_icons};
  // The three lists must be equally long, because the loops below use one index for all of them.
  for (const auto* look : looks) ASSERT_EQ(look->size(), config.tray_icons.size());
  for (std::size_t size = 0; size < config.tray_icons.size(); ++size) {
    for (std::size_t a = 0; a < 3; ++a) {
      const Icon& one = (*looks[a])[size];
      SCOPED_TRACE(std::to_string(one.width) + " px, look " + std::to_string(a));
      // The same index must mean the same size in each look, or the pixel comparison would set
      // different sizes side by side.
      ASSERT_EQ(one.width, config.tray_icons[size].width);
      ASSERT_EQ(one.rgba.size(), static_cast<std::size_t>(one.width) * one.height * 4);
      EXPECT_EQ(one.rgba[3], 255) << "edge to edge";
      // Starting at a + 1 compares each pair once: 0 with 1, 0 with 2 and 1 with 2.
      for (std::size_t b = a + 1; b < 3; ++b) {
        const Icon& other = (*looks[b])[size];
        // Counts pixels, not colour distance: the sums bind tighter than the comparison, so a
        // pixel adds 1 if its red, green and blue differences total more than 96, otherwise 0.
        // Differences of 40, 30 and 30 make 100 and count; 32 each make 96 and do not. Alpha is
        // left out.
        std::size_t differ = 0;
        for (std::size_t p = 0; p < one.rgba.size(); p += 4)
          differ += std::abs(one.rgba[p] - other.rgba[p]) + std::abs(one.rgba[p + 1] - other.rgba[p + 1]) +
                        std::abs(one.rgba[p + 2] - other.rgba[p + 2]) > 96;
        // Doubling the count avoids rounding a half. At 32 by 32 there are 1024 pixels, so at
        // least 513 must differ.
        EXPECT_GT(differ * 2, one.rgba.size() / 4) << "more than half the pixels tell look " << a << " from " << b;
      }
    }
  }
}

TEST(GrantTable, HoldsTheGrantedOperationsSortedAndUnique) {
  auto entries = page_grant().entries();
  // The set drops repeated names, so its size falls below the number of entries if a command is
  // listed twice.
  std::set<std::string> names;
  for (const auto& e : entries) {
    EXPECT_EQ(e.window_pattern, "main");
    names.emplace(e.command);
  }
  EXPECT_EQ(names.size(), entries.size());
  // The strict comparison lets equal neighbours pass as sorted, so this check alone would not
  // catch a duplicate; the size check above does.
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                             [](const GrantEntry& a, const GrantEntry& b) { return a.command < b.command; }));
  // One name per service family, checked by name rather than by count.
  for (const char* name : {"plugin:dialog|open", "plugin:path|resolve", "plugin:app|version", "plugin:shell|open",
                           "plugin:window|internal_toggle_maximize", "plugin:autostart|is_enabled"})
    EXPECT_TRUE(names.contains(name)) << name;
}

// Compares in both directions, unlike the sample of names in the test before: an extra grant fails
// just as a lost one does. Whoever changes the table must change this list with it.
TEST(GrantTable, HoldsExactlyTheGrantedOperations) {
  // Written out in full so that a name added to or dropped from the table shows here.
  const std::set<std::string> expected = {
      "plugin:app|bundle_type",
      "plugin:app|identifier",
      "plugin:app|name",
      "plugin:app|register_listener",
      "plugin:app|remove_listener",
      "plugin:app|shell_version",
      "plugin:app|version",
      "plugin:autostart|disable",
      "plugin:autostart|enable",
      "plugin:autostart|is_enabled",
      "plugin:dialog|ask",
      "plugin:dialog|confirm",
      "plugin:dialog|message",
      "plugin:dialog|open",
      "plugin:dialog|save",
      "plugin:event|emit",
      "plugin:event|emit_to",
      "plugin:event|listen",
      "plugin:event|unlisten",
      "plugin:menu|append",
      "plugin:menu|create_default",
      "plugin:menu|get",
      "plugin:menu|insert",
      "plugin:menu|is_checked",
      "plugin:menu|is_enabled",
      "plugin:menu|items",
      "plugin:menu|new",
      "plugin:menu|popup",
      "plugin:menu|prepend",
      "plugin:menu|remove",
      "plugin:menu|remove_at",
      "plugin:menu|set_accelerator",
      "plugin:menu|set_as_app_menu",
      "plugin:menu|set_as_help_menu_for_nsapp",
      "plugin:menu|set_as_window_menu",
      "plugin:menu|set_as_windows_menu_for_nsapp",
      "plugin:menu|set_checked",
      "plugin:menu|set_enabled",
      "plugin:menu|set_icon",
      "plugin:menu|set_text",
      "plugin:menu|text",
      "plugin:path|resolve",
      "plugin:resources|close",
      "plugin:shell|open",
      "plugin:tray|get_by_id",
      "plugin:tray|new",
      "plugin:tray|remove_by_id",
      "plugin:tray|set_icon",
      "plugin:tray|set_icon_as_template",
      "plugin:tray|set_menu",
      "plugin:tray|set_show_menu_on_left_click",
      "plugin:tray|set_temp_dir_path",
      "plugin:tray|set_title",
      "plugin:tray|set_tooltip",
      "plugin:tray|set_visible",
      "plugin:webview|get_all_webviews",
      "plugin:webview|internal_toggle_devtools",
      "plugin:webview|webview_position",
      "plugin:webview|webview_size",
      "plugin:window|available_monitors",
      "plugin:window|current_monitor",
      "plugin:window|cursor_position",
      "plugin:window|get_all_windows",
      "plugin:window|inner_position",
      "plugin:window|inner_size",
      "plugin:window|internal_toggle_maximize",
      "plugin:window|is_always_on_top",
      "plugin:window|is_closable",
      "plugin:window|is_decorated",
      "plugin:window|is_enabled",
      "plugin:window|is_focused",
      "plugin:window|is_fullscreen",
      "plugin:window|is_maximizable",
      "plugin:window|is_maximized",
      "plugin:window|is_minimizable",
      "plugin:window|is_minimized",
      "plugin:window|is_resizable",
      "plugin:window|is_visible",
      "plugin:window|monitor_from_point",
      "plugin:window|outer_position",
      "plugin:window|outer_size",
      "plugin:window|primary_monitor",
      "plugin:window|scale_factor",
      "plugin:window|theme",
      "plugin:window|title",
  };
  // Collected into a set so that only the names are compared; the table's order is checked by the
  // previous test.
  std::set<std::string> actual;
  for (const auto& e : page_grant().entries()) actual.emplace(e.command);
  EXPECT_EQ(actual, expected);
  // Counts the table's own entries, since the set above has already merged any repeated name and
  // would still compare equal.
  EXPECT_EQ(page_grant().entries().size(), expected.size()) << "no name twice";
}

}  // namespace
}  // namespace hoonk
