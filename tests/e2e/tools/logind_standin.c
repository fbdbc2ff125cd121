/* A stand-in for logind on a test's own system bus (DBUS_SYSTEM_BUS_ADDRESS), for the session lock only: owns
 * org.freedesktop.login1, places every process in one session (GetSessionByPID, GetSession) and serves that
 * session's LockedHint. Starts unlocked, or locked with the argument "locked". Prints "ready" once the name
 * is owned, then reads lines:
 *   lock      LockedHint becomes true; PropertiesChanged, as logind emits it
 *   unlock    LockedHint becomes false; PropertiesChanged
 * and answers each with "ok". Runs until its input ends. */
#include <string.h>

#include "bus_standin.h"

static const char* manager_introspection =
    "<node><interface name='org.freedesktop.login1.Manager'>"
    "<method name='GetSessionByPID'><arg type='u' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='GetSession'><arg type='s' direction='in'/><arg type='o' direction='out'/></method>"
    "</interface></node>";

static const char* session_introspection =
    "<node><interface name='org.freedesktop.login1.Session'>"
    "<property name='LockedHint' type='b' access='read'/>"
    "</interface></node>";

static const char* manager_path = "/org/freedesktop/login1";
static const char* session_path = "/org/freedesktop/login1/session/_32";
static gboolean locked;
static GDBusConnection* bus;

static void method_call(GDBusConnection* connection, const gchar* sender, const gchar* object,
                        const gchar* iface, const gchar* method, GVariant* params,
                        GDBusMethodInvocation* invocation, gpointer data) {
  (void)connection, (void)sender, (void)object, (void)iface, (void)method, (void)params, (void)data;
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", session_path));
}

static GVariant* get_property(GDBusConnection* connection, const gchar* sender, const gchar* object,
                              const gchar* iface, const gchar* property, GError** error, gpointer data) {
  (void)connection, (void)sender, (void)object, (void)iface, (void)property, (void)error, (void)data;
  return g_variant_new_boolean(locked);
}

static void set_locked(gboolean value) {
  locked = value;
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&changed, "{sv}", "LockedHint", g_variant_new_boolean(locked));
  g_dbus_connection_emit_signal(
      bus, NULL, session_path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
      g_variant_new("(sa{sv}as)", "org.freedesktop.login1.Session", &changed, NULL), NULL);
  g_dbus_connection_flush_sync(bus, NULL, NULL);
}

static void on_line(char* line) {
  if (strncmp(line, "lock", 4) == 0) set_locked(TRUE);
  if (strncmp(line, "unlock", 6) == 0) set_locked(FALSE);
  standin_say("ok");
}

int main(int argc, char** argv) {
  locked = argc > 1 && strcmp(argv[1], "locked") == 0;
  bus = standin_connect("logind-standin", G_BUS_TYPE_SYSTEM);
  static const GDBusInterfaceVTable manager = {method_call, NULL, NULL, {0}};
  static const GDBusInterfaceVTable session = {NULL, get_property, NULL, {0}};
  standin_serve(bus, manager_path, manager_introspection, &manager, NULL);
  standin_serve(bus, session_path, session_introspection, &session, NULL);
  standin_own("logind-standin", bus, "org.freedesktop.login1");
  return standin_run(on_line);
}
