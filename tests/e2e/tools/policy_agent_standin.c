/* A stand-in for KDE power management's policy agent on a test's session bus, for its inhibitions only: owns
 * org.kde.Solid.PowerManagement.PolicyAgent and serves, at /org/kde/Solid/PowerManagement/PolicyAgent,
 *   AddInhibition(u types, s app, s reason) -> u cookie, ReleaseInhibition(u cookie),
 *   HasInhibition(u types) -> b, ListInhibitions() -> a(ss) (every inhibition's application and reason,
 *   whatever its kinds, as Plasma lists them),
 * and emits InhibitionsChanged(a(ss) added, as removed) on each change. The kinds are Plasma's: 1 interrupts the
 * session (suspend), 4 changes the screen settings (what org.freedesktop.ScreenSaver.Inhibit takes), which
 * implies 1. Prints "ready" once the name is owned, then reads lines:
 *   inhibit <types> <app> [<reason>]   an application takes an inhibition of those kinds
 *   release [<app>]                    that application's inhibitions go, or every one
 * and answers each with "ok". Runs until its input ends. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bus_standin.h"

static const char* introspection =
    "<node><interface name='org.kde.Solid.PowerManagement.PolicyAgent'>"
    "<method name='AddInhibition'><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='ReleaseInhibition'><arg type='u' direction='in'/></method>"
    "<method name='HasInhibition'><arg type='u' direction='in'/><arg type='b' direction='out'/></method>"
    "<method name='ListInhibitions'><arg type='a(ss)' direction='out'/></method>"
    "<signal name='InhibitionsChanged'><arg type='a(ss)'/><arg type='as'/></signal>"
    "</interface></node>";

enum { INTERRUPT_SESSION = 1, CHANGE_SCREEN_SETTINGS = 4 };

#define MAX_INHIBITIONS 16

struct Inhibition {
  guint32 cookie;  /* 0: a free slot */
  guint32 types;
  char app[128];
  char reason[256];
};

static const char* path = "/org/kde/Solid/PowerManagement/PolicyAgent";
static const char* interface = "org.kde.Solid.PowerManagement.PolicyAgent";
static struct Inhibition inhibitions[MAX_INHIBITIONS];
static guint32 last_cookie;
static GDBusConnection* bus;

static void emit_changed(const struct Inhibition* added, const char* removed) {
  GVariantBuilder a, r;
  g_variant_builder_init(&a, G_VARIANT_TYPE("a(ss)"));
  g_variant_builder_init(&r, G_VARIANT_TYPE("as"));
  if (added) g_variant_builder_add(&a, "(ss)", added->app, added->reason);
  if (removed) g_variant_builder_add(&r, "s", removed);
  g_dbus_connection_emit_signal(bus, NULL, path, interface, "InhibitionsChanged", g_variant_new("(a(ss)as)", &a, &r),
                                NULL);
  g_dbus_connection_flush_sync(bus, NULL, NULL);
}

static guint32 add(guint32 types, const char* app, const char* reason) {
  for (int i = 0; i < MAX_INHIBITIONS; ++i) {
    struct Inhibition* in = &inhibitions[i];
    if (in->cookie) continue;
    in->cookie = ++last_cookie;
    in->types = (types & CHANGE_SCREEN_SETTINGS) ? types | INTERRUPT_SESSION : types;
    g_strlcpy(in->app, app, sizeof in->app);
    g_strlcpy(in->reason, reason, sizeof in->reason);
    emit_changed(in, NULL);
    return in->cookie;
  }
  return 0;
}

static void release(struct Inhibition* in) {
  in->cookie = 0;
  emit_changed(NULL, in->app);
}

static void method_call(GDBusConnection* connection, const gchar* sender, const gchar* object, const gchar* iface,
                        const gchar* method, GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  (void)connection, (void)sender, (void)object, (void)iface, (void)data;
  if (strcmp(method, "AddInhibition") == 0) {
    guint32 types = 0;
    const char *app = NULL, *reason = NULL;
    g_variant_get(params, "(u&s&s)", &types, &app, &reason);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", add(types, app, reason)));
  } else if (strcmp(method, "ReleaseInhibition") == 0) {
    guint32 cookie = 0;
    g_variant_get(params, "(u)", &cookie);
    for (int i = 0; i < MAX_INHIBITIONS; ++i)
      if (cookie && inhibitions[i].cookie == cookie) release(&inhibitions[i]);
    g_dbus_method_invocation_return_value(invocation, NULL);
  } else if (strcmp(method, "ListInhibitions") == 0) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(ss)"));
    for (int i = 0; i < MAX_INHIBITIONS; ++i)
      if (inhibitions[i].cookie) g_variant_builder_add(&list, "(ss)", inhibitions[i].app, inhibitions[i].reason);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ss))", &list));
  } else {
    guint32 asked = 0, held = 0;
    g_variant_get(params, "(u)", &asked);
    for (int i = 0; i < MAX_INHIBITIONS; ++i)
      if (inhibitions[i].cookie) held |= inhibitions[i].types;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", (held & asked) != 0));
  }
}

static void on_line(char* line) {
  if (strncmp(line, "inhibit ", 8) == 0) {
    char* rest = NULL;
    const guint32 types = (guint32)strtoul(line + 8, &rest, 0);
    while (*rest == ' ') ++rest;
    char* space = strchr(rest, ' ');
    if (space) *space = '\0';
    add(types, rest, space ? space + 1 : "");
  } else if (strncmp(line, "release", 7) == 0) {
    const char* app = line[7] == ' ' ? line + 8 : NULL;
    for (int i = 0; i < MAX_INHIBITIONS; ++i)
      if (inhibitions[i].cookie && (!app || strcmp(inhibitions[i].app, app) == 0)) release(&inhibitions[i]);
  }
  standin_say("ok");
}

int main(void) {
  bus = standin_connect("policy-agent-standin", G_BUS_TYPE_SESSION);
  static const GDBusInterfaceVTable vtable = {method_call, NULL, NULL, {0}};
  standin_serve(bus, path, introspection, &vtable, NULL);
  standin_own("policy-agent-standin", bus, "org.kde.Solid.PowerManagement.PolicyAgent");
  return standin_run(on_line);
}
