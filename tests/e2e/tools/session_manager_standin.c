/* A stand-in for GNOME's session manager on a test's session bus, for its inhibitors only: owns
 * org.gnome.SessionManager and answers IsInhibited(flags) at /org/gnome/SessionManager. Prints "ready" once the
 * name is owned, then reads lines:
 *   inhibit <flags>   an application takes an inhibitor of those kinds (8: idle, 4: suspend); InhibitorAdded
 *   release           every inhibitor goes; InhibitorRemoved
 * and answers each with "ok". Runs until its input ends. */
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* introspection =
    "<node><interface name='org.gnome.SessionManager'>"
    "<method name='IsInhibited'><arg type='u' direction='in'/><arg type='b' direction='out'/></method>"
    "<signal name='InhibitorAdded'><arg type='o'/></signal>"
    "<signal name='InhibitorRemoved'><arg type='o'/></signal>"
    "</interface></node>";

static const char* path = "/org/gnome/SessionManager";
static const char* inhibitor = "/org/gnome/SessionManager/Inhibitor1";
static guint32 inhibited;
static GDBusConnection* bus;
static GMainLoop* loop;

static void method_call(GDBusConnection* connection, const gchar* sender, const gchar* object, const gchar* iface,
                        const gchar* method, GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  (void)connection, (void)sender, (void)object, (void)iface, (void)method, (void)data;
  guint32 flags = 0;
  g_variant_get(params, "(u)", &flags);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", (inhibited & flags) != 0));
}

static void emit(const char* signal) {
  g_dbus_connection_emit_signal(bus, NULL, path, "org.gnome.SessionManager", signal,
                                g_variant_new("(o)", inhibitor), NULL);
  g_dbus_connection_flush_sync(bus, NULL, NULL);
}

static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data) {
  (void)condition, (void)data;
  gchar* line = NULL;
  if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(loop);
    return G_SOURCE_REMOVE;
  }
  if (strncmp(line, "inhibit ", 8) == 0) {
    inhibited |= (guint32)strtoul(line + 8, NULL, 0);
    emit("InhibitorAdded");
  } else if (strncmp(line, "release", 7) == 0) {
    inhibited = 0;
    emit("InhibitorRemoved");
  }
  g_free(line);
  printf("ok\n");
  fflush(stdout);
  return G_SOURCE_CONTINUE;
}

int main(void) {
  GError* error = NULL;
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
  if (!bus) {
    fprintf(stderr, "session-manager-standin: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, NULL);
  static const GDBusInterfaceVTable vtable = {method_call, NULL, NULL, {0}};
  g_dbus_connection_register_object(bus, path, node->interfaces[0], &vtable, NULL, NULL, NULL);
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.gnome.SessionManager", 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, NULL, &error);
  guint32 result = 0;
  if (reply) g_variant_get(reply, "(u)", &result);
  if (result != 1) {
    fprintf(stderr, "session-manager-standin: cannot own org.gnome.SessionManager\n");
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
