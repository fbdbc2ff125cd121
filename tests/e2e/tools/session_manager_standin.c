/* A stand-in for GNOME's session manager on a test's session bus, for its inhibitors only: owns
 * org.gnome.SessionManager and answers IsInhibited(flags) and GetInhibitors() at /org/gnome/SessionManager,
 * and GetAppId, GetReason and GetFlags at each inhibitor's object. Prints "ready" once the name is owned,
 * then reads lines:
 *   inhibit <flags> [<app-id> [<reason>]]   an application takes an inhibitor of those kinds (8: idle,
 *                                           4: suspend); InhibitorAdded
 *   release                                 every inhibitor goes; InhibitorRemoved
 * and answers each with "ok". Runs until its input ends. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bus_standin.h"

// Keeps a small table of made-up inhibitors that input lines fill and empty, and shows it over
// D-Bus. on_line changes the table, registers or unregisters an object for each slot and sends the
// signals; method_call answers from the whole table, and inhibitor_call from the one slot its
// object was registered with. A slot's index fixes its object path, so table, objects and signals
// stay in step only while count is kept right.
static const char* introspection =
    "<node><interface name='org.gnome.SessionManager'>"
    "<method name='IsInhibited'><arg type='u' direction='in'/><arg type='b' direction='out'/></method>"
    "<method name='GetInhibitors'><arg type='ao' direction='out'/></method>"
    "<signal name='InhibitorAdded'><arg type='o'/></signal>"
    "<signal name='InhibitorRemoved'><arg type='o'/></signal>"
    "</interface></node>";

static const char* inhibitor_introspection =
    "<node><interface name='org.gnome.SessionManager.Inhibitor'>"
    "<method name='GetAppId'><arg type='s' direction='out'/></method>"
    "<method name='GetReason'><arg type='s' direction='out'/></method>"
    "<method name='GetFlags'><arg type='u' direction='out'/></method>"
    "</interface></node>";

#define MAX_INHIBITORS 16

struct Inhibitor {
  guint32 flags;
  char app_id[128];
  char reason[2048];  // an application's own words may be long (the long-reason test gives 1,000 bytes)
  guint registration;
};

static const char* path = "/org/gnome/SessionManager";
// Registered objects hold pointers into this array, so its elements must not move while they are
// registered.
static struct Inhibitor inhibitors[MAX_INHIBITORS];
// Slots 0 to count - 1 are in use, and count is also the next free slot.
static int count;
static GDBusConnection* bus;
static GDBusNodeInfo* inhibitor_node;

// Paths count from 1: slot 0 becomes /org/gnome/SessionManager/Inhibitor1.
static void inhibitor_path(int i, char* out, size_t size) { snprintf(out, size, "%s/Inhibitor%d", path, i + 1); }

static void method_call(GDBusConnection* connection, const gchar* sender, const gchar* object, const gchar* iface,
                        const gchar* method, GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  (void)connection, (void)sender, (void)object, (void)iface, (void)data;
  if (strcmp(method, "GetInhibitors") == 0) {
    GVariantBuilder list;
    // Naming the type here lets an empty table still give a valid, empty array.
    g_variant_builder_init(&list, G_VARIANT_TYPE("ao"));
    for (int i = 0; i < count; ++i) {
      char p[128];
      inhibitor_path(i, p, sizeof p);
      g_variant_builder_add(&list, "o", p);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ao)", &list));
    return;
  }
  guint32 flags = 0, inhibited = 0;
  g_variant_get(params, "(u)", &flags);
  // With inhibitors of flags 8 and 4 the union is 12: asking for 8 gives true, asking for 1 gives
  // false.
  for (int i = 0; i < count; ++i) inhibited |= inhibitors[i].flags;
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", (inhibited & flags) != 0));
}

static void inhibitor_call(GDBusConnection* connection, const gchar* sender, const gchar* object, const gchar* iface,
                           const gchar* method, GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  (void)connection, (void)sender, (void)object, (void)iface, (void)params;
  struct Inhibitor* inhibitor = data;
  if (strcmp(method, "GetAppId") == 0)
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", inhibitor->app_id));
  else if (strcmp(method, "GetReason") == 0)
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", inhibitor->reason));
  else
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", inhibitor->flags));
}

static void emit(const char* signal, int i) {
  char p[128];
  inhibitor_path(i, p, sizeof p);
  g_dbus_connection_emit_signal(bus, NULL, path, "org.gnome.SessionManager", signal, g_variant_new("(o)", p), NULL);
  // Flushing sends the signal out before on_line prints its "ok", so a test that has read the
  // answer knows the signal has left.
  g_dbus_connection_flush_sync(bus, NULL, NULL);
}

static void on_line(char* line) {
  if (strncmp(line, "inhibit ", 8) == 0 && count < MAX_INHIBITORS) {
    struct Inhibitor* inhibitor = &inhibitors[count];
    char* rest = NULL;
    // Base 0 takes decimal or 0x numbers. From "inhibit 8 player Playing a film" come flags 8, app
    // id "player" and reason "Playing a film"; the reason keeps its spaces, and a missing app id
    // or reason becomes empty.
    inhibitor->flags = (guint32)strtoul(line + 8, &rest, 0);
    while (*rest == ' ') ++rest;
    char* space = strchr(rest, ' ');
    if (space) *space = '\0';
    g_strlcpy(inhibitor->app_id, rest, sizeof inhibitor->app_id);
    g_strlcpy(inhibitor->reason, space ? space + 1 : "", sizeof inhibitor->reason);
    static const GDBusInterfaceVTable vtable = {inhibitor_call, NULL, NULL, {0}};
    char p[128];
    inhibitor_path(count, p, sizeof p);
    // The object is registered before InhibitorAdded goes out, so a client that reacts to the
    // signal can query it at once.
    inhibitor->registration =
        g_dbus_connection_register_object(bus, p, inhibitor_node->interfaces[0], &vtable, inhibitor, NULL, NULL);
    ++count;
    emit("InhibitorAdded", count - 1);
  } else if (strncmp(line, "release", 7) == 0) {
    // Goes from the last slot to the first, so with three inhibitors Inhibitor3 is removed first.
    // count drops before the signal, so a GetInhibitors call made in answer to it no longer lists
    // that path.
    while (count > 0) {
      --count;
      g_dbus_connection_unregister_object(bus, inhibitors[count].registration);
      emit("InhibitorRemoved", count);
    }
  }
  standin_say("ok");
}

int main(void) {
  bus = standin_connect("session-manager-standin", G_BUS_TYPE_SESSION);
  // Parsed once and used by on_line for each inhibitor it registers, so it must exist before input
  // is read and is released only after standin_run returns.
  inhibitor_node = g_dbus_node_info_new_for_xml(inhibitor_introspection, NULL);
  static const GDBusInterfaceVTable vtable = {method_call, NULL, NULL, {0}};
  // The manager object is served before the name is taken, so clients waiting for the name find it
  // in place.
  standin_serve(bus, path, introspection, &vtable, NULL);
  standin_own("session-manager-standin", bus, "org.gnome.SessionManager");
  const int status = standin_run(on_line);
  g_dbus_node_info_unref(inhibitor_node);
  return status;
}
