#include "platform/linux/presence/do_not_disturb_watch.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "platform/linux/testing/fake_bus_service.h"
#include "platform/linux/testing/spin_main_context.h"
#include "testing/test_servers.h"

namespace hoonk::linux {
namespace {

using testing::FakeBusService;
using testing::SessionBus;
using testing::spin_until;

constexpr const char* kNotificationsXml =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<property name='Inhibited' type='b' access='read'/>"
    "</interface></node>";

// Plasma's notification server, as far as its Do Not Disturb goes: the Inhibited property and its
// PropertiesChanged, on a real bus of the test's own.
class PlasmaNotifications {
 public:
  static std::unique_ptr<FakeBusService> start(const std::string& bus, std::atomic<bool>& inhibited) {
    auto service = FakeBusService::start(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", kNotificationsXml,
        [&inhibited](const std::string& method, GVariant*, GDBusMethodInvocation* invocation) {
          if (method == "Get")
            return g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(v)", g_variant_new_boolean(inhibited.load())));
          g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method.c_str());
        });
    EXPECT_TRUE(service.ok()) << service.error();
    return service.ok() ? std::move(service).value() : nullptr;
  }

  static void tell(FakeBusService& service, bool inhibited) {
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "Inhibited", g_variant_new_boolean(inhibited));
    auto sent = service.emit("org.freedesktop.DBus.Properties", "PropertiesChanged",
                             g_variant_new("(sa{sv}as)", "org.freedesktop.Notifications", &changed, nullptr));
    EXPECT_TRUE(sent.ok()) << sent.error();
  }
};

// Plasma's Do Not Disturb: read when the server appears, followed through PropertiesChanged, gone with the
// server, read again when it comes back.
TEST(DoNotDisturbWatchTest, FollowsPlasmasInhibitedAsTheServerComesAndGoes) {
  // GSettings of this process: the memory back end, so that no real desktop's setting leaks in.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  auto bus = SessionBus::start();
  ASSERT_TRUE(bus.ok()) << "this test needs dbus-daemon: " << bus.error();
  std::atomic<bool> inhibited{true};
  auto server = PlasmaNotifications::start(bus.value()->address(), inhibited);
  ASSERT_TRUE(server);

  DoNotDisturbWatch watch(bus.value()->address());
  int changes = 0;
  watch.watch([&] { ++changes; });
  EXPECT_NE(watch.name().find("KDE Plasma"), std::string_view::npos) << watch.name();
  ASSERT_TRUE(spin_until([&] { return watch.active(); })) << "on when the watch starts";

  inhibited = false;
  PlasmaNotifications::tell(*server, false);
  ASSERT_TRUE(spin_until([&] { return !watch.active(); })) << "turned off";
  inhibited = true;
  PlasmaNotifications::tell(*server, true);
  ASSERT_TRUE(spin_until([&] { return watch.active(); })) << "turned on";

  server.reset();
  ASSERT_TRUE(spin_until([&] { return !watch.active(); })) << "gone with the server";
  server = PlasmaNotifications::start(bus.value()->address(), inhibited);
  ASSERT_TRUE(server);
  ASSERT_TRUE(spin_until([&] { return watch.active(); })) << "asked again when it comes back";
  EXPECT_EQ(changes, 5);
}

}  // namespace
}  // namespace hoonk::linux
