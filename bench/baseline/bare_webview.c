/* The yardstick for the footprint benchmark: the least a WebKitGTK window can be. One GTK window of the app's
 * size holding a web view with WebKit's default settings and context, showing a one-line static page. Nothing
 * is tuned here on purpose; the benchmark sets environment variables (WEBKIT_DISABLE_DMABUF_RENDERER, say) to
 * measure a variant. Runs until its window is closed or it is killed.
 *
 * --tick: the floor of any page that does something once a second, the way the app's page lives closed to the
 * tray: the page runs a 1000 ms timer that does nothing, timers of a hidden page are not throttled (as in the
 * app), and the window hides once the page has loaded.
 *
 * --clock: the floor of a window that shows something changing: the window stays shown and its page writes the
 * time into one line of text once a second, as a visible clock would.
 *
 * --html FILE: the window shown with FILE's page instead, for trying what one feature of a page costs. */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char kStaticPage[] = "<p>Hello from a bare web view.</p>";
static const char kTickingPage[] = "<p>Hello from a bare web view.</p><script>setInterval(() => {}, 1000);</script>";
static const char kClockPage[] =
    "<p id=\"clock\">Hello from a bare web view.</p>"
    "<script>setInterval(() => { clock.textContent = new Date().toLocaleTimeString(); }, 1000);</script>";

static void keep_hidden_page_timers_on_time(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (strcmp(webkit_feature_get_identifier(feature), "HiddenPageDOMTimerThrottling") == 0)
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

static void hide_when_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
  (void)view;
  if (event == WEBKIT_LOAD_FINISHED) gtk_widget_hide(GTK_WIDGET(window));
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  gboolean tick = argc > 1 && strcmp(argv[1], "--tick") == 0;
  gboolean clock = argc > 1 && strcmp(argv[1], "--clock") == 0;
  gchar* html = NULL;
  if (argc > 2 && strcmp(argv[1], "--html") == 0 && !g_file_get_contents(argv[2], &html, NULL, NULL)) {
    g_printerr("bare-webview: cannot read %s\n", argv[2]);
    return 1;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 350, 500);
  GtkWidget* view = webkit_web_view_new();
  if (tick) {
    keep_hidden_page_timers_on_time(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)));
    g_signal_connect(view, "load-changed", G_CALLBACK(hide_when_loaded), window);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html ? html : tick ? kTickingPage : clock ? kClockPage : kStaticPage, NULL);
  gtk_widget_show_all(window);
  gtk_main();
  g_free(html);
  return 0;
}
