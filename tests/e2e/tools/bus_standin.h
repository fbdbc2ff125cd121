/* What the stand-ins for desktop services share: the bus connection, the well-known name owned at once with
 * "ready" on stdout, and the commands read from stdin line by line until it ends. Each function that fails says
 * why on stderr, prefixed with the program's name, and exits with status 1. Main thread only. */
#pragma once

#include <gio/gio.h>

/* Connects to the bus of `type` (a test's private session bus, or the one DBUS_SYSTEM_BUS_ADDRESS names). */
GDBusConnection* standin_connect(const char* program, GBusType type);

/* Serves the first interface of `xml` at `path` with `vtable`; `data` goes to its calls. */
void standin_serve(GDBusConnection* bus, const char* path, const char* xml, const GDBusInterfaceVTable* vtable,
                   gpointer data);

/* Owns `name` on `bus` (not queued behind another owner) and prints "ready". */
void standin_own(const char* program, GDBusConnection* bus, const char* name);

/* Prints one line on stdout at once, as a test waits for it. */
void standin_say(const char* line);

/* Calls `on_line` with each line of stdin, white space stripped, until stdin ends; returns 0 then. */
int standin_run(void (*on_line)(char* line));
