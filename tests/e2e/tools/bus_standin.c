#include "bus_standin.h"

#include <stdio.h>
#include <stdlib.h>

GDBusConnection* standin_connect(const char* program, GBusType type) {
  GError* error = NULL;
  GDBusConnection* bus = g_bus_get_sync(type, NULL, &error);
  if (!bus) {
    fprintf(stderr, "%s: %s\n", program, error->message);
    exit(1);
  }
  return bus;
}

void standin_serve(GDBusConnection* bus, const char* path, const char* xml, const GDBusInterfaceVTable* vtable,
                   gpointer data) {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, NULL);
  g_dbus_connection_register_object(bus, path, node->interfaces[0], vtable, data, NULL, NULL);
  /* The connection keeps its own reference to the registered interface, so the parsed tree can go. */
  g_dbus_node_info_unref(node);
}

void standin_own(const char* program, GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name, 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, NULL,
      NULL);
  /* Stays 0 when the call fails or times out after five seconds, so that ends in the same error as
     a name already taken. */
  guint32 result = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
  }
  if (result != 1 /* PRIMARY_OWNER */) {
    fprintf(stderr, "%s: cannot own %s\n", program, name);
    exit(1);
  }
  standin_say("ready");
}

void standin_say(const char* line) {
  printf("%s\n", line);
  /* Stdout into a pipe is block-buffered; without the flush the reader would wait for a line still
     held here. */
  fflush(stdout);
}

struct Input {
  GMainLoop* loop;
  void (*on_line)(char* line);
};

static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data) {
  (void)condition;
  struct Input* input = data;
  gchar* line = NULL;
  /* End of input and a read error both end the loop. */
  if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(input->loop);
    return G_SOURCE_REMOVE;
  }
  /* Stripping works in place and returns the same pointer, so `line` can still be freed
     afterwards. */
  input->on_line(g_strstrip(line));
  g_free(line);
  return G_SOURCE_CONTINUE;
}

int standin_run(void (*on_line)(char* line)) {
  struct Input input = {g_main_loop_new(NULL, FALSE), on_line};
  GIOChannel* channel = g_io_channel_unix_new(0);
  g_io_add_watch(channel, G_IO_IN | G_IO_HUP, on_input, &input);
  g_main_loop_run(input.loop);
  g_io_channel_unref(channel);
  g_main_loop_unref(input.loop);
  return 0;
}
