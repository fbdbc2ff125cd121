/* A stand-in desktop notification server for tests: owns org.freedesktop.Notifications on the session bus and
 * prints one line per event on stdout:
 *   ready                        the name is owned
 *   {"event":"notify",...}       a Notify call: id, replaces, app, icon, summary, body, actions, urgency,
 *                                desktopEntry, imagePath, imageData (the image-data hint's [width, height]
 *                                when its bytes add up, else null) (one JSON object on one line)
 *   {"event":"close","id":N}     a CloseNotification call
 * Its capabilities are "body" and "actions"; with --no-actions only "body". A line "invoke <id> <action>" on
 * stdin sends ActionInvoked and then NotificationClosed (dismissed by the user) for that notification, answered
 * by "ok"; a line "act <id> <action>" sends only ActionInvoked and leaves the notification up, as dunst does
 * with a critical one, answered by "ok". Runs until its input ends. */
#include <stdio.h>
#include <string.h>

#include "bus_standin.h"

/* GDBus checks a call's arguments against this description before method_call runs, which is why
   they are unpacked there without a type check. A change to Notify's arguments must be matched in
   the format string that reads them. */
static const char* introspection =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "</interface></node>";

static const char* kPath = "/org/freedesktop/Notifications";
static const char* kInterface = "org.freedesktop.Notifications";
/* Changes only the capabilities announced; actions sent with Notify are printed either way. */
static gboolean actions = TRUE;
/* Incremented before use, so the first notification gets id 1; 0 is kept free because in
   `replaces` it means "replaces nothing". */
static guint32 last_id = 0;
static GDBusConnection* the_bus;

/* `text` as a JSON string, quotes included, appended to `out`. */
static void json_string(GString* out, const char* text) {
  g_string_append_c(out, '"');
  for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
    if (*p == '"' || *p == '\\')
      g_string_append_printf(out, "\\%c", *p);
    else if (*p < 0x20)
      g_string_append_printf(out, "\\u%04x", *p);
    else
      g_string_append_c(out, (char)*p);
  }
  g_string_append_c(out, '"');
}

/* Reason 2 means dismissed by the user, 3 closed by a CloseNotification call. */
static void emit_closed(guint32 id, guint32 reason) {
  g_dbus_connection_emit_signal(the_bus, NULL, kPath, kInterface, "NotificationClosed",
                                g_variant_new("(uu)", id, reason), NULL);
}

static void method_call(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* iface,
                        const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                        gpointer data) {
  (void)bus, (void)sender, (void)path, (void)iface, (void)data;
  if (strcmp(method, "GetCapabilities") == 0) {
    /* The array ends at its first NULL, so without actions the list is just "body". */
    const gchar* caps[] = {"body", actions ? "actions" : NULL, NULL};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (strcmp(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(ssss)", "notification-standin", "hoonk-tests", "1", "1.2"));
  } else if (strcmp(method, "CloseNotification") == 0) {
    guint32 id = 0;
    g_variant_get(params, "(u)", &id);
    printf("{\"event\":\"close\",\"id\":%u}\n", id);
    fflush(stdout);
    g_dbus_method_invocation_return_value(invocation, NULL);
    /* Sent after the reply, so the caller sees its call return before the signal. No list of open
       notifications is kept: whatever id the call named is reported as closed. */
    emit_closed(id, 3);
  } else if (strcmp(method, "Notify") == 0) {
    const gchar *app, *icon, *summary, *body;
    guint32 replaces;
    GVariantIter* action_list;
    GVariant* hints;
    gint32 timeout;
    /* The "&s" strings point into `params` and must not be freed; `action_list` and `hints` are
       owned here and released at the end of this branch. */
    g_variant_get(params, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body, &action_list, &hints,
                  &timeout);
    /* A replacement keeps its id and leaves the counter alone: after ids 1 to 4, replaces 3 gives
       3 again, and the next new notification gets 5. */
    const guint32 id = replaces ? replaces : ++last_id;
    GString* line = g_string_new(NULL);
    g_string_append_printf(line, "{\"event\":\"notify\",\"id\":%u,\"replaces\":%u,\"app\":", id, replaces);
    json_string(line, app);
    g_string_append(line, ",\"icon\":");
    json_string(line, icon);
    g_string_append(line, ",\"summary\":");
    json_string(line, summary);
    g_string_append(line, ",\"body\":");
    json_string(line, body);
    g_string_append(line, ",\"actions\":[");
    const gchar* action;
    gboolean first = TRUE;
    /* The list is flat, each action's key followed by its label, and is printed that way:
       "default", "Open" gives ["default","Open"]. The strings are borrowed from the iterator. */
    while (g_variant_iter_loop(action_list, "&s", &action)) {
      if (!first) g_string_append_c(line, ',');
      first = FALSE;
      json_string(line, action);
    }
    /* A lookup leaves its variable untouched when the hint is missing or of another type, so these
       initial values are the defaults: normal urgency and an empty entry. */
    guchar urgency = 1;
    const gchar* entry = "";
    g_variant_lookup(hints, "urgency", "y", &urgency);
    g_variant_lookup(hints, "desktop-entry", "&s", &entry);
    g_string_append_printf(line, "],\"urgency\":%u,\"timeout\":%d,\"desktopEntry\":", urgency, timeout);
    json_string(line, entry);
    const gchar* image_path = "";
    g_variant_lookup(hints, "image-path", "&s", &image_path);
    g_string_append(line, ",\"imagePath\":");
    json_string(line, image_path);
    /* Gives NULL for a hint of any other type too, so a wrongly typed image is printed as null,
       like an absent one. */
    GVariant* image = g_variant_lookup_value(hints, "image-data", G_VARIANT_TYPE("(iiibiiay)"));
    if (image) {
      gint32 width, height, stride, bits, channels;
      gboolean alpha;
      GVariant* bytes;
      g_variant_get(image, "(iiibii@ay)", &width, &height, &stride, &alpha, &bits, &channels, &bytes);
      /* Rows may be padded, but the last one must be as long as the others. For 3 by 2 pixels
         without alpha, a row needs 9 bytes; with a stride of 12 the data must be exactly 24 bytes,
         and 21, with the last padding left out, counts as not whole. The cast makes the product a
         gsize, so it does not overflow an int. */
      const gboolean whole = width > 0 && height > 0 && bits == 8 && channels == (alpha ? 4 : 3) &&
                             stride >= width * channels &&
                             g_variant_get_size(bytes) == (gsize)stride * height;
      if (whole)
        g_string_append_printf(line, ",\"imageData\":[%d,%d]}", width, height);
      else
        g_string_append(line, ",\"imageData\":null}");
      g_variant_unref(bytes);
      g_variant_unref(image);
    } else {
      g_string_append(line, ",\"imageData\":null}");
    }
    /* Printed before the reply goes out, so the event does not depend on the caller having
       received its id. */
    standin_say(line->str);
    g_string_free(line, TRUE);
    g_variant_iter_free(action_list);
    g_variant_unref(hints);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no %s", method);
  }
}

static void on_line(char* line) {
  guint32 id = 0;
  char verb[16];
  char action[256];
  /* The widths leave room for the closing NUL in each buffer. The action is a single word, as
     reading stops at white space. A line that does not give all three parts gets no "ok", nor does
     an unknown verb below. */
  if (sscanf(line, "%15s %u %255s", verb, &id, action) != 3) return;
  const gboolean closes = strcmp(verb, "invoke") == 0;
  if (!closes && strcmp(verb, "act") != 0) return;
  g_dbus_connection_emit_signal(the_bus, NULL, kPath, kInterface, "ActionInvoked", g_variant_new("(us)", id, action),
                                NULL);
  /* Follows ActionInvoked, so that a client which forgets a notification once it is closed still
     knows the id when the action arrives. */
  if (closes) emit_closed(id, 2);
  /* Writes the signals out before "ok", so a test that has read the answer knows they have left
     this process. */
  g_dbus_connection_flush_sync(the_bus, NULL, NULL);
  standin_say("ok");
}

int main(int argc, char** argv) {
  /* Settled before the object is served, so no client can see the capabilities change. */
  for (int i = 1; i < argc; ++i)
    if (strcmp(argv[i], "--no-actions") == 0) actions = FALSE;
  /* Stored globally because the signals are sent through it, both from bus calls and from stdin
     lines; it must be set before either can arrive. */
  the_bus = standin_connect("notification-standin", G_BUS_TYPE_SESSION);
  static const GDBusInterfaceVTable vtable = {method_call, NULL, NULL, {0}};
  standin_serve(the_bus, kPath, introspection, &vtable, NULL);
  standin_own("notification-standin", the_bus, "org.freedesktop.Notifications");
  return standin_run(on_line);
}
