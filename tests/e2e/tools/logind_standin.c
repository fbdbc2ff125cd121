/* A stand-in for logind on a test's own system bus (DBUS_SYSTEM_BUS_ADDRESS), for the session lock only: owns
 * org.freedesktop.login1, places every process in one session (GetSessionByPID, GetSession) and serves that
 * session's LockedHint. Starts unlocked, or locked with the argument "locked". Prints "ready" once the name
 * is owned, then reads lines: lock      LockedHint becomes true; PropertiesChanged, as logind emits it unlock
 * LockedHint becomes false; PropertiesChanged and answers each with "ok". Runs until its input ends. */
#include <gio/gio.h>
#include <stdio.h>
#include <string.h>

static const char* introspection =
    "<node>"
    "<interface name='org.freedesktop.login1.Manager'>"
    "<method name='GetSessionByPID'><arg type='u' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='GetSession'><arg type='s' direction='in'/><arg type='o' direction='out'/></method>"
    "</interface>"
    "<interface name='org.freedesktop.login1.Session'>"
    "<property name='LockedHint' type='b' access='read'/>"
    "</interface>"
    "</node>";

static const char* manager_path = "/org/freedesktop/login1";
static const char* session_path = "/org/freedesktop/login1/session/_32";
static gboolean locked;
static GDBusConnection* bus;
static GMainLoop* loop;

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

static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data) {
  (void)condition, (void)data;
  gchar* line = NULL;
  if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(loop);
    return G_SOURCE_REMOVE;
  }
  if (strncmp(line, "lock", 4) == 0) set_locked(TRUE);
  if (strncmp(line, "unlock", 6) == 0) set_locked(FALSE);
  g_free(line);
  printf("ok\n");
  fflush(stdout);
  return G_SOURCE_CONTINUE;
}

int main(int argc, char** argv) {
  locked = argc > 1 && strcmp(argv[1], "locked") == 0;
  GError* error = NULL;
  bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, NULL, &error);
  if (!bus) {
    fprintf(stderr, "logind-standin: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, NULL);
  static const GDBusInterfaceVTable manager = {method_call, NULL, NULL, {0}};
  static const GDBusInterfaceVTable session = {NULL, get_property, NULL, {0}};
  g_dbus_connection_register_object(bus, manager_path, node->interfaces[0], &manager, NULL, NULL, NULL);
  g_dbus_connection_register_object(bus, session_path, node->interfaces[1], &session, NULL, NULL, NULL);
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.login1", 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, NULL, &error);
  guint32 result = 0;
  if (reply) g_variant_get(reply, "(u)", &result);
  if (result != 1) {
    fprintf(stderr, "logind-standin: cannot own org.freedesktop.login1\n");
    return 1;
  }
  g_variant_unref(reply);
  printf("ready\n");
  fflush(stdout);

  loop = g_main_loop_new(NULL, FALSE);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, G_IO_IN | G_IO_HUP, on_input, NULL);
  g_main_loop_run(loop);
  g_dbus_node_info_unref(node);
  return 0;
}
