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
  g_dbus_connection_call(
      host, item.c_str(), StatusNotifierItem::kMenuPath, "com.canonical.dbusmenu", "GetLayout",
      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), G_VARIANT_TYPE("(u(ia{sv}av))"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<Call*>(data);
        *c->done = true;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (!reply) return;
        GVariant* root = g_variant_get_child_value(reply, 1);
        GVariant* children = g_variant_get_child_value(root, 2);
        for (gsize i = 0; i < g_variant_n_children(children); ++i) {
          GVariant* boxed = g_variant_get_child_value(children, i);
          GVariant* child = g_variant_get_variant(boxed);
          GVariant* properties = g_variant_get_child_value(child, 1);
          const char* label = nullptr;
          gboolean enabled = TRUE;
          g_variant_lookup(properties, "label", "&s", &label);
          g_variant_lookup(properties, "enabled", "b", &enabled);
          if (label) (*c->menu)[label] = enabled;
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

GDBusConnection* connect(const std::string& address) {
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// A host sees an item greyed out or choosable as the application says, without asking the menu anew.
TEST(StatusNotifierItemTest, AnItemsEnabledStateReachesTheExportedMenu) {
  auto bus = testing::SessionBus::start();
  ASSERT_TRUE(bus.ok()) << bus.error();
  // dbusmenu exports the menu on the process's shared session bus, as the application's item is: both are
  // this test's own bus.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.value()->address().c_str(), 1);
  GObjectPtr<GDBusConnection> app(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  GObjectPtr<GDBusConnection> host(connect(bus.value()->address()));
  ASSERT_TRUE(app && host);

  static const std::uint8_t kPixel[4] = {255, 255, 255, 255};
  TrayIconSpec spec{"1", "io.example.Test", "Test", Icon{1, 1, kPixel}, Menu{}};
  ASSERT_TRUE(spec.menu.append(MenuItem{"show", "Show"}));
  ASSERT_TRUE(spec.menu.append(MenuItem{"resume", "Resume", false}));
  auto item = StatusNotifierItem::create(app.get(), spec, {}, std::make_shared<testing::CapturingConsole>());
  ASSERT_TRUE(item.ok()) << item.error();
  const std::string name = item.value()->bus_name();

  std::map<std::string, bool> menu;
  ASSERT_TRUE(spin_until([&] { return !(menu = read_menu(host.get(), name)).empty(); }));
  EXPECT_EQ(menu, (std::map<std::string, bool>{{"Show", true}, {"Resume", false}}));

  item.value()->set_item_enabled("resume", true);
  item.value()->set_item_enabled("show", false);
  item.value()->set_item_enabled("nothing", false);
  EXPECT_EQ(read_menu(host.get(), name), (std::map<std::string, bool>{{"Show", false}, {"Resume", true}}));
}

}  // namespace
}  // namespace hoonk::linux
