/* Plays a window manager's part in full-screen matters on an X server that has none (EWMH): a window's
 * _NET_WM_STATE and the root's _NET_ACTIVE_WINDOW.
 *   x11-fake-wm film
 *       Maps a window of its own (class "Film") in full-screen state, names it active, and prints
 *       "active <id>". Then reads
 *       lines: "leave" takes it out of full screen, "enter" puts it back; each is answered "ok". At the end
 *       of input the window goes and nothing is active.
 *   x11-fake-wm full-screen <window id>
 *       Puts another client's window in full-screen state and names it active, then exits. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

static void set_full_screen(Display* d, Window w, int on) {
  Atom state = atom(d, "_NET_WM_STATE_FULLSCREEN");
  XChangeProperty(d, w, atom(d, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace, (unsigned char*)&state,
                  on ? 1 : 0);
}

static void set_active(Display* d, Window w) {
  XChangeProperty(d, DefaultRootWindow(d), atom(d, "_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                  (unsigned char*)&w, 1);
}

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "x11-fake-wm: cannot open display\n");
    return 1;
  }
  if (argc == 3 && strcmp(argv[1], "full-screen") == 0) {
    Window w = (Window)strtoul(argv[2], NULL, 0);
    set_full_screen(d, w, 1);
    set_active(d, w);
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
  }
  if (argc != 2 || strcmp(argv[1], "film") != 0) {
    fprintf(stderr, "usage: %s film | full-screen <window id>\n", argv[0]);
    return 2;
  }
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 64, 48, 0, 0, 0);
  XStoreName(d, w, "Film");
  XClassHint names = {.res_name = "film", .res_class = "Film"};
  XSetClassHint(d, w, &names);
  set_full_screen(d, w, 1);
  XMapWindow(d, w);
  set_active(d, w);
  XSync(d, False);
  printf("active 0x%lx\n", (unsigned long)w);
  fflush(stdout);

  char line[64];
  while (fgets(line, sizeof line, stdin)) {
    if (strncmp(line, "leave", 5) == 0) set_full_screen(d, w, 0);
    if (strncmp(line, "enter", 5) == 0) set_full_screen(d, w, 1);
    XSync(d, False);
    printf("ok\n");
    fflush(stdout);
  }
  set_active(d, None);
  XDestroyWindow(d, w);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
