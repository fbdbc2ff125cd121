/*
 * Checks the exported tray item as a second client of the bus sees it. The suite starts one
 * session bus and makes it the process's shared one; each test creates an item on the shared
 * connection and reads it back through a separate one, with read_menu for the menu and
 * read_property for the item's properties. Both helpers call asynchronously and spin the main
 * context until the reply is in, because the item answers on this same thread: a blocking call
 * would hold up the very answer it waits for.
 */
#include "platform/linux/tray/status_notifier_item.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/linux/testing/spin_main_context.h"
#include "testing/capturing_console.h"
#include "testing/test_servers.h"

namespace hoonk::linux {
namespace {

using testing::spin_until;

// The exported menu as a host reads it (com.canonical.dbusmenu.GetLayout over the bus, from a connection of
// its own): each item's label and whether it can be chosen (dbusmenu leaves "enabled" out while it is true).
std::map<std::string, bool> read_menu(GDBusConnection* host, const std::string& item) {
  std::map<std::string, bool> menu;
  bool done = false;
  struct Call {
    std::map<std::string, bool>* menu;
    bool* done;
  } call{&menu, &done};
  // Parent 0 is the root, depth -1 sets no limit, and the empty list of names asks for all
  // properties.
  g_dbus_connection_call(
      host, item.c_str(), StatusNotifierItem::kMenuPath, "com.canonical.dbusmenu", "GetLayout",
      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), G_VARIANT_TYPE("(u(ia{sv}av))"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<Call*>(data);
        *c->done = true;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        // The wait is already marked as over, so a failed call ends it too and leaves the map
        // empty; the tests take an empty map as "not exported yet" and ask again.
        if (!reply) return;
        GVariant* root = g_variant_get_child_value(reply, 1);
        GVariant* children = g_variant_get_child_value(root, 2);
        // The index counts all children, not just separators, so a separator's key carries its
        // place in the menu: Show, separator, Pause, separator, Quit gives "--- 1" and "--- 3".
        for (gsize i = 0; i < g_variant_n_children(children); ++i) {
          GVariant* boxed = g_variant_get_child_value(children, i);
          GVariant* child = g_variant_get_variant(boxed);
          GVariant* properties = g_variant_get_child_value(child, 1);
          const char* label = nullptr;
          const char* type = nullptr;
          gboolean enabled = TRUE;
          // A lookup that finds no key leaves its variable alone, which is how an absent "enabled"
          // stays TRUE. The "&s" strings point into `properties`, so they must be copied into the
          // map before it is released.
          g_variant_lookup(properties, "label", "&s", &label);
          g_variant_lookup(properties, "type", "&s", &type);
          g_variant_lookup(properties, "enabled", "b", &enabled);
          // Separators, in order: "--- 1", "--- 2"...
          if (type && std::string(type) == "separator")
            (*c->menu)["--- " + std::to_string(i)] = enabled;
          else if (label)
            (*c->menu)[label] = enabled;
          g_variant_unref(properties);
          g_variant_unref(child);
          g_variant_unref(boxed);
        }
        g_variant_unref(children);
        g_variant_unref(root);
        g_variant_unref(reply);
      },
      &call);
  spin_until([&] { return done; });
  return menu;
}

// A property of the item as a host reads it, or null.
GVariant* read_property(GDBusConnection* host, const std::string& item, const char* property) {
  GVariant* value = nullptr;
  bool done = false;
  struct Call {
    GVariant** value;
    bool* done;
  } call{&value, &done};
  g_dbus_connection_call(
      host, item.c_str(), StatusNotifierItem::kObjectPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierItem", property), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<Call*>(data);
        *c->done = true;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (!reply) return;
        // g_variant_get_variant returns a reference of its own, so the value outlives the reply
        // and the caller has to release it; the tests hand it to a GVariantPtr.
        GVariant* boxed = g_variant_get_child_value(reply, 0);
        *c->value = g_variant_get_variant(boxed);
        g_variant_unref(boxed);
        g_variant_unref(reply);
      },
      &call);
  spin_until([&] { return done; });
  return value;
}

// The message bus flag makes the connection introduce itself to the bus and get its own unique
// name, so calls from it really cross the bus. Null on failure, which SetUp checks.
GDBusConnection* connect(const std::string& address) {
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// dbusmenu exports the menu on the process's shared session bus, as the application's item is: both are the
// suite's own bus, started once, since GIO keeps the shared connection for the rest of the process.
class StatusNotifierItemTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto bus = testing::SessionBus::start();
    ASSERT_TRUE(bus.ok()) << bus.error();
    // Ownership is given up on purpose: the shared connection ends the process by default when its
    // bus closes, so the bus must not stop with the suite.
    s_bus = std::move(bus).value().release();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", s_bus->address().c_str(), 1);
    // The address has to be in the environment before this first use, as GIO looks it up when it
    // makes the shared connection.
    s_app = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  }
  void SetUp() override {
    // A fatal failure in SetUpTestSuite only leaves that function, so a missing bus or connection
    // is caught again here.
    ASSERT_TRUE(s_bus && s_app);
    // The extra reference is the one `app` drops after each test; the one behind s_app stays for
    // the next.
    app.reset(G_DBUS_CONNECTION(g_object_ref(s_app)));
    host.reset(connect(s_bus->address()));
    ASSERT_TRUE(host);
  }

  static inline testing::SessionBus* s_bus = nullptr;  // lives as long as the process
  static inline GDBusConnection* s_app = nullptr;
  GObjectPtr<GDBusConnection> app;
  GObjectPtr<GDBusConnection> host;
};

// A host sees an item greyed out or choosable as the application says, without asking the menu anew.
TEST_F(StatusNotifierItemTest, AnItemsEnabledStateReachesTheExportedMenu) {
  static const std::uint8_t kPixel[4] = {255, 255, 255, 255};
  TrayIconSpec spec{"1", "io.example.Test", "Test", Icon{1, 1, kPixel}, Menu{}};
  ASSERT_TRUE(spec.menu.append(MenuItem{"show", "Show"}));
  ASSERT_TRUE(spec.menu.append(MenuItem{"resume", "Resume", false}));
  auto item = StatusNotifierItem::create(app.get(), spec, {}, std::make_shared<testing::CapturingConsole>());
  ASSERT_TRUE(item.ok()) << item.error();
  const std::string name = item.value()->bus_name();

  std::map<std::string, bool> menu;
  // The bus grants the item's name asynchronously. Until then GetLayout fails and the map is
  // empty, so the read is repeated.
  ASSERT_TRUE(spin_until([&] { return !(menu = read_menu(host.get(), name)).empty(); }));
  EXPECT_EQ(menu, (std::map<std::string, bool>{{"Show", true}, {"Resume", false}}));

  item.value()->set_item_enabled("resume", true);
  item.value()->set_item_enabled("show", false);
  // An id that is not in the menu must change nothing.
  item.value()->set_item_enabled("nothing", false);
  EXPECT_EQ(read_menu(host.get(), name), (std::map<std::string, bool>{{"Show", false}, {"Resume", true}}));
}

// Separators reach the host as dbusmenu separators; the icon comes at every size the application has, once
// each, smallest first; the tooltip is the title over the application's words, and hosts hear when it changes.
TEST_F(StatusNotifierItemTest, SeparatorsSizesAndTheToolTipAsAHostReadsThem) {
  static const std::vector<std::uint8_t> k16(16 * 16 * 4, 0xff), k32(32 * 32 * 4, 0xff), k64(64 * 64 * 4, 0xff);
  TrayIconSpec spec{"2", "io.example.Test", "Test", Icon{32, 32, k32}, Menu{}};
  // Out of order on purpose, with 32 given twice (here and as the main icon) and 48 backed by 1024
  // bytes where 48 * 48 * 4 = 9216 are needed. What should remain is 16, 32, 64.
  spec.icon_sizes = {Icon{64, 64, k64}, Icon{16, 16, k16}, Icon{32, 32, k32}, Icon{48, 48, k16}};
  const std::initializer_list<std::pair<const char*, const char*>> items = {
      {"show", "Show"}, {"", ""}, {"pause", "Pause"}, {"", ""}, {"quit", "Quit"}};
  for (auto [id, label] : items)
    ASSERT_TRUE(spec.menu.append(*id ? MenuItem{id, label} : MenuItem::make_separator()));
  auto item = StatusNotifierItem::create(app.get(), spec, {}, std::make_shared<testing::CapturingConsole>(),
                                         "io.example.Test");
  ASSERT_TRUE(item.ok()) << item.error();
  const std::string name = item.value()->bus_name();

  std::map<std::string, bool> menu;
  ASSERT_TRUE(spin_until([&] { return !(menu = read_menu(host.get(), name)).empty(); }));
  // The map sorts by key, so the menu's order shows only in the numbers of the separators.
  EXPECT_EQ(menu, (std::map<std::string, bool>{
                      {"Show", true}, {"--- 1", true}, {"Pause", true}, {"--- 3", true}, {"Quit", true}}));

  GVariantPtr pixmaps(read_property(host.get(), name, "IconPixmap"));
  ASSERT_TRUE(pixmaps);
  std::vector<std::pair<int, std::size_t>> sizes;  // width, bytes
  for (gsize i = 0; i < g_variant_n_children(pixmaps.get()); ++i) {
    GVariantPtr pixmap(g_variant_get_child_value(pixmaps.get(), i));
    gint width = 0, height = 0;
    GVariantPtr bytes(g_variant_get_child_value(pixmap.get(), 2));
    g_variant_get_child(pixmap.get(), 0, "i", &width);
    g_variant_get_child(pixmap.get(), 1, "i", &height);
    EXPECT_EQ(width, height);
    // A byte array is serialized without framing, so its size is the pixel data's: 16 * 16 * 4 =
    // 1024.
    sizes.emplace_back(width, g_variant_get_size(bytes.get()));
  }
  EXPECT_EQ(sizes, (std::vector<std::pair<int, std::size_t>>{{16, 1024}, {32, 4096}, {64, 16384}}))
      << "an image whose bytes do not fit its size (48) is left out";
  GVariantPtr icon_name(read_property(host.get(), name, "IconName"));
  ASSERT_TRUE(icon_name);
  EXPECT_STREQ(g_variant_get_string(icon_name.get(), nullptr), "io.example.Test");

  auto tooltip = [&] {
    GVariantPtr value(read_property(host.get(), name, "ToolTip"));
    const char *title = nullptr, *text = nullptr;
    // The null pointers skip the icon name and the pixmaps. The two strings borrow from `value`,
    // so they are joined into a new string before it goes.
    if (value) g_variant_get(value.get(), "(&s@a(iiay)&s&s)", nullptr, nullptr, &title, &text);
    return value ? std::string(title) + "|" + text : std::string("none");
  };
  EXPECT_EQ(tooltip(), "Test|");
  int heard = 0;
  guint id = g_dbus_connection_signal_subscribe(
      host.get(), nullptr, "org.kde.StatusNotifierItem", "NewToolTip", StatusNotifierItem::kObjectPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                   GVariant*, gpointer n) { ++*static_cast<int*>(n); },
      &heard, nullptr);
  // Subscribing only queues the match rule. This read follows it on the same connection, so its
  // answer proves the rule is in place before the text changes.
  EXPECT_EQ(tooltip(), "Test|") << "a round trip after the match rule: the bus has it";
  item.value()->set_tooltip("Paused until 14:30");
  item.value()->set_tooltip("Paused until 14:30");
  EXPECT_TRUE(spin_until([&] { return heard > 0; }));
  // The item's signals and replies keep their order: a second signal would have come before this answer.
  EXPECT_EQ(tooltip(), "Test|Paused until 14:30");
  EXPECT_EQ(heard, 1) << "the same text again is no news";
  // The handler counts into a local variable, so the subscription must end before the test does.
  g_dbus_connection_signal_unsubscribe(host.get(), id);
}

}  // namespace
}  // namespace hoonk::linux
