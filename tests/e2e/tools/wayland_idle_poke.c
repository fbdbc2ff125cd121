/* Plays the user on a Wayland compositor that has no input devices (KWin --virtual, Sway headless): connects
 * to WAYLAND_DISPLAY, takes an org_kde_kwin_idle timeout on the first seat and, for every line "poke" read on
 * stdin, asks for simulate_user_activity, which the compositor treats like real input on that seat (every
 * idle client hears of it). Prints "ready" once set up and "ok" after each poke has reached the compositor
 * (a round trip). Exits at the end of stdin, or with status 1 and a line on stderr when anything fails. */
#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

#include "kde-idle-client-protocol.h"

static struct wl_seat* seat;
static struct org_kde_kwin_idle* idle;

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
  (void)data;
  (void)version;
  if (!seat && strcmp(interface, wl_seat_interface.name) == 0)
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  else if (!idle && strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
    idle = wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    perror("wayland-idle-poke: cannot connect to the Wayland display");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  if (wl_display_roundtrip(display) < 0 || !seat || !idle) {
    fprintf(stderr, "wayland-idle-poke: the compositor offers no %s\n", seat ? "org_kde_kwin_idle" : "seat");
    return 1;
  }
  struct org_kde_kwin_idle_timeout* timeout = org_kde_kwin_idle_get_idle_timeout(idle, seat, 60000);
  if (wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "wayland-idle-poke: the compositor refused the idle timeout\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);

  char line[64];
  while (fgets(line, sizeof line, stdin)) {
    if (strncmp(line, "poke", 4) != 0) continue;
    org_kde_kwin_idle_timeout_simulate_user_activity(timeout);
    if (wl_display_roundtrip(display) < 0) {
      fprintf(stderr, "wayland-idle-poke: lost the compositor\n");
      return 1;
    }
    printf("ok\n");
    fflush(stdout);
  }
  org_kde_kwin_idle_timeout_release(timeout);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
