/* A stand-in StatusNotifierWatcher for tests: owns org.kde.StatusNotifierWatcher on the session bus, takes
 * registrations and prints one line per event on stdout:
 *   ready                       the name is owned
 *   registered <service>        an item registered (<service> as the item gave it)
 * With --no-host it says that no host shows the items (IsStatusNotifierHostRegistered is false). A line
 * "host" or "no-host" on stdin makes a host come or go (the property changes and StatusNotifierHostRegistered
 * or StatusNotifierHostUnregistered is sent), answered by "ok". Runs until its input ends. */
#include <stdio.h>
#include <string.h>

#include "bus_standin.h"

static const char* introspection =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg name='service' type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg name='service' type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierHostRegistered'/>"
    "<signal name='StatusNotifierHostUnregistered'/>"
    "</interface></node>";

static gboolean host = TRUE;
static GPtrArray* items;

static void method_call(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* iface,
                        const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                        gpointer data) {
  (void)path;
  (void)data;
  if (strcmp(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* service = NULL;
    g_variant_get(params, "(&s)", &service);
    g_ptr_array_add(items, g_strdup(service));
    printf("registered %s %s\n", service, sender);
    fflush(stdout);
    g_dbus_method_invocation_return_value(invocation, NULL);
    g_dbus_connection_emit_signal(bus, NULL, "/StatusNotifierWatcher", iface, "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", service), NULL);
    return;
  }
  g_dbus_method_invocation_return_value(invocation, NULL);
}

static GVariant* get_property(GDBusConnection* bus, const gchar* sender, const gchar* path,
                              const gchar* iface, const gchar* name, GError** error, gpointer data) {
  (void)bus;
  (void)sender;
  (void)path;
  (void)iface;
  (void)error;
  (void)data;
  if (strcmp(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(host);
  if (strcmp(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  return g_variant_new_strv((const gchar* const*)items->pdata, items->len);
}

static GDBusConnection* the_bus;

static void on_line(char* line) {
  gboolean wanted = strcmp(line, "host") == 0;
  if (!wanted && strcmp(line, "no-host") != 0) return;
  host = wanted;
  g_dbus_connection_emit_signal(the_bus, NULL, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                wanted ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered", NULL,
                                NULL);
  g_dbus_connection_flush_sync(the_bus, NULL, NULL);
  standin_say("ok");
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (strcmp(argv[i], "--no-host") == 0) host = FALSE;
  items = g_ptr_array_new_with_free_func(g_free);
  the_bus = standin_connect("sni-test-watcher", G_BUS_TYPE_SESSION);
  static const GDBusInterfaceVTable vtable = {method_call, get_property, NULL, {0}};
  standin_serve(the_bus, "/StatusNotifierWatcher", introspection, &vtable, NULL);
  standin_own("sni-test-watcher", the_bus, "org.kde.StatusNotifierWatcher");
  return standin_run(on_line);
}
