// The web view as the accessibility bus shows it. WebKitGTK 2.50's GTK 3 accessible for the view (the object
// a screen reader lands on when the window opens, the parent of the page) reports no states but "focused": no
// enabled, sensitive, visible or showing, so Orca opens Hoonk with "Hoonk frame. grayed.". This adds the
// states GTK gives every other widget, from the view's own: its class's state function is wrapped once for
// the process. WebKit makes that accessible late (once the page's process has joined the accessibility bus):
// call this when the page has loaded, as often as wished. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

namespace hoonk::linux {

void report_web_view_states(WebKitWebView* view);

}  // namespace hoonk::linux
