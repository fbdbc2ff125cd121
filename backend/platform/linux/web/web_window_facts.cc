// What the page may ask about its window, and the maximize toggle.
#include <cctype>
#include <string>

#include "platform/linux/web/web_window.h"

namespace hoonk::linux {

namespace {

// Two signs count as dark: the preference setting, or a theme name that contains "dark" in
// whatever letter case. "Adwaita-dark" is therefore dark even with the preference off.
bool dark_theme(GtkWidget* widget) {
  GtkSettings* settings = gtk_widget_get_settings(widget);
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  // The theme name comes back as a newly allocated copy, which is why it is freed as soon as the
  // string has been built from it.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name,
               nullptr);
  std::string name = theme_name ? theme_name : "";
  g_free(theme_name);
  // The cast to unsigned char matters for bytes above 127: where char is signed they would be
  // negative, and std::tolower is undefined for those.
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return prefer_dark || name.find("dark") != std::string::npos;
}

}  // namespace

Result<WindowFacts> WebWindow::facts_impl() const {
  if (!m_window || !m_view) return make_error("the window is gone");
  GtkWidget* widget = GTK_WIDGET(m_window);
  const int scale = gtk_widget_get_scale_factor(widget);
  WindowFacts facts;
  facts.scale_factor = scale;
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  // There is no GdkWindow until the widget is realized. The state is then empty, so always_on_top
  // and fullscreen come out false.
  GdkWindowState state = gdk_window ? gdk_window_get_state(gdk_window) : static_cast<GdkWindowState>(0);

  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(m_window, &x, &y);
  gtk_window_get_size(m_window, &width, &height);
  // GTK counts in logical pixels and the facts are in device pixels: at scale 2, a window of 800
  // by 600 is reported as 1600 by 1200. Until the window is mapped, the outer values simply repeat
  // the inner ones.
  facts.inner_position = {x * scale, y * scale};
  facts.inner_size = {width * scale, height * scale};
  facts.outer_position = facts.inner_position;
  facts.outer_size = facts.inner_size;
  if (gdk_window && gtk_widget_get_mapped(widget)) {
    // Mapped, the window knows where its content is and how large its frame is.
    gdk_window_get_origin(gdk_window, &x, &y);
    facts.inner_position = {x * scale, y * scale};
    facts.inner_size = {gtk_widget_get_allocated_width(GTK_WIDGET(m_view)) * scale,
                        gtk_widget_get_allocated_height(GTK_WIDGET(m_view)) * scale};
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk_window, &frame);
    facts.outer_position = {frame.x * scale, frame.y * scale};
    facts.outer_size = {frame.width * scale, frame.height * scale};
  }

  facts.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
  facts.closable = gtk_window_get_deletable(m_window);
  facts.decorated = gtk_window_get_decorated(m_window);
  facts.enabled = gtk_widget_get_sensitive(widget);
  facts.focused = gtk_window_is_active(m_window);
  facts.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  facts.resizable = gtk_window_get_resizable(m_window);
  facts.maximizable = facts.resizable;  // a window of fixed size cannot grow to the screen
  facts.maximized = gtk_window_is_maximized(m_window);
  facts.minimizable = true;
  facts.minimized = m_minimized;
  facts.visible = gtk_widget_get_visible(widget);
  const char* title = gtk_window_get_title(m_window);
  // The title may be null when none was set, and a std::string must not be built from null.
  facts.title = title ? title : "";
  facts.dark_theme = dark_theme(widget);
  return facts;
}

Result<void> WebWindow::toggle_maximize_impl() {
  if (auto ok = require_window(); !ok) return ok;
  // A window of fixed size stays as it is and the call still succeeds, in line with maximizable in
  // facts_impl.
  if (!gtk_window_get_resizable(m_window)) return {};
  if (gtk_window_is_maximized(m_window))
    gtk_window_unmaximize(m_window);
  else
    gtk_window_maximize(m_window);
  return {};
}

}  // namespace hoonk::linux
