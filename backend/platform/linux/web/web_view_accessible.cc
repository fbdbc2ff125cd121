#include "platform/linux/web/web_view_accessible.h"

#include <gtk/gtk.h>

namespace hoonk::linux {

namespace {

AtkStateSet* (*webkit_ref_state_set)(AtkObject*) = nullptr;
// WebKit's accessible is an AtkSocket, not a GtkAccessible: the view it stands for is kept on it.
constexpr const char* kViewKey = "hoonk-web-view";

AtkStateSet* ref_state_set_with_widget_states(AtkObject* object) {
  AtkStateSet* states = webkit_ref_state_set(object);
  if (!states || atk_state_set_contains_state(states, ATK_STATE_DEFUNCT)) return states;
  auto* view = static_cast<GWeakRef*>(g_object_get_data(G_OBJECT(object), kViewKey));
  GtkWidget* widget = view ? GTK_WIDGET(g_weak_ref_get(view)) : nullptr;
  if (!widget) return states;
  if (gtk_widget_is_sensitive(widget)) {
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  }
  if (gtk_widget_get_can_focus(widget)) atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
  if (gtk_widget_get_visible(widget)) {
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    if (gtk_widget_get_mapped(widget)) atk_state_set_add_state(states, ATK_STATE_SHOWING);
  }
  g_object_unref(widget);
  return states;
}

}  // namespace

void report_web_view_states(WebKitWebView* view) {
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(view));
  if (!accessible || g_object_get_data(G_OBJECT(accessible), kViewKey)) return;
  // Weak: a reader's question may come while the view is being torn down.
  auto* weak = g_new0(GWeakRef, 1);
  g_weak_ref_init(weak, view);
  g_object_set_data_full(G_OBJECT(accessible), kViewKey, weak, [](gpointer data) {
    g_weak_ref_clear(static_cast<GWeakRef*>(data));
    g_free(data);
  });
  AtkObjectClass* klass = ATK_OBJECT_GET_CLASS(accessible);
  // Once per class; a later view of the same class is already covered.
  if (klass->ref_state_set == ref_state_set_with_widget_states || !klass->ref_state_set) return;
  webkit_ref_state_set = klass->ref_state_set;
  klass->ref_state_set = ref_state_set_with_widget_states;
}

}  // namespace hoonk::linux
