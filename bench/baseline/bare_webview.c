/* The yardstick for the footprint benchmark: the least a WebKitGTK window can be. One GTK window of the app's
 * size holding a web view with WebKit's default settings and context, showing a one-line static page. Nothing
 * is tuned here on purpose; the benchmark sets environment variables (WEBKIT_DISABLE_DMABUF_RENDERER, say) to
 * measure a variant. Runs until its window is closed or it is killed. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 350, 500);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<p>Hello from a bare web view.</p>", NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
