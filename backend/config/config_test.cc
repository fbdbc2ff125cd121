#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "config/app_config.h"
#include "config/grant_table.h"

namespace hoonk {
namespace {

TEST(AppConfig, MainWindowIsHiddenFixedSize) {
  AppConfig config = app_config();
  EXPECT_EQ(config.product_name, "Hoonk");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.package.authors, "you");
  EXPECT_EQ(config.package.description, "Back to work focus app");
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowConfig& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Hoonk");
  EXPECT_EQ(main.width, 350);
  EXPECT_EQ(main.height, 500);
  EXPECT_FALSE(main.resizable);
  EXPECT_FALSE(main.visible);
  EXPECT_FALSE(config.dev_server_url.has_value());
}

TEST(AppConfig, DefaultIconIsOpaque32x32Rgba) {
  Icon icon = app_config().default_icon;
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) ASSERT_EQ(icon.rgba[i], 255) << "pixel " << i / 4;
}

TEST(GrantTable, HoldsTheGrantedOperationsSortedAndUnique) {
  auto entries = page_grant().entries();
  std::set<std::string> names;
  for (const auto& e : entries) {
    EXPECT_EQ(e.window_pattern, "main");
    names.emplace(e.command);
  }
  EXPECT_EQ(names.size(), entries.size());
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                             [](const GrantEntry& a, const GrantEntry& b) { return a.command < b.command; }));
  // One name per service family, checked by name rather than by count.
  for (const char* name : {"plugin:dialog|open", "plugin:path|resolve", "plugin:app|version", "plugin:shell|open",
                           "plugin:window|internal_toggle_maximize", "plugin:autostart|is_enabled"})
    EXPECT_TRUE(names.contains(name)) << name;
}

}  // namespace
}  // namespace hoonk
