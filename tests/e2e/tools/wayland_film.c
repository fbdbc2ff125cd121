/* A film on a Wayland desktop: a GTK window of the given app id that makes itself full screen, as a player or a
 * slide show does, and takes no idle inhibitor. Start it with GDK_BACKEND=wayland.
 *   wayland-film <app id>
 *       Prints "full-screen" each time the compositor puts the window in full screen and "windowed" each time
 *       it takes it out. Then reads lines: "leave" asks to leave full screen, "enter" to come back; at the end
 *       of input the window closes and the program ends. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

static GtkWidget* window;
static int full_screen = -1;

static gboolean on_state(GtkWidget* widget, GdkEventWindowState* event, gpointer data) {
  (void)widget;
  (void)data;
  int now = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (now != full_screen) {
    full_screen = now;
    printf("%s\n", now ? "full-screen" : "windowed");
    fflush(stdout);
  }
  return FALSE;
}

static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data) {
  (void)condition;
  (void)data;
  char* line = NULL;
  if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
    gtk_widget_destroy(window);
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  g_strstrip(line);
  if (strcmp(line, "leave") == 0) gtk_window_unfullscreen(GTK_WINDOW(window));
  else if (strcmp(line, "enter") == 0) gtk_window_fullscreen(GTK_WINDOW(window));
  g_free(line);
  return G_SOURCE_CONTINUE;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: wayland-film <app id>\n");
    return 2;
  }
  /* GTK names the Wayland window by the program's name. */
  g_set_prgname(argv[1]);
  gtk_init(&argc, &argv);
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "A film");
  gtk_window_set_default_size(GTK_WINDOW(window), 320, 240);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), NULL);
  gtk_window_fullscreen(GTK_WINDOW(window));
  gtk_widget_show_all(window);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, G_IO_IN | G_IO_HUP | G_IO_ERR, on_input, NULL);
  gtk_main();
  return 0;
}
