// Runs inside KWin (KDE Plasma on Wayland), which keeps its window list from other applications: tells Hoonk
// whether the window with focus is full screen, and which application it is, each time that may have changed.
// kwin_script_watch.cc loads it over KWin's scripting interface, with its own bus name in place of the marker
// below, and unloads it at quit. Plasma 5.27 calls windows "clients" (activeClient, clientActivated); Plasma 6
// calls them "windows" (activeWindow, windowActivated).
var hoonk = "@HOONK_BUS_NAME@";
var followed = null;

function report() {
  var window = followed;
  var fullScreen = !!window && window.fullScreen === true && window.minimized !== true;
  // The desktop entry's id is the Wayland app id; X clients have their class instead.
  var app = window ? String(window.desktopFileName || window.resourceClass || "") : "";
  callDBus(hoonk, "/io/github/hoonk/Hoonk/FullScreen", "io.github.hoonk.Hoonk.FullScreen", "Report",
           fullScreen, app);
}

function connect(window, on) {
  // A window that closed is already gone from under its wrapper: there is nothing left to let go of.
  try {
    var signals = [window.fullScreenChanged, window.minimizedChanged];
    for (var i = 0; i < signals.length; ++i) {
      if (!signals[i]) continue;
      if (on) signals[i].connect(report);
      else signals[i].disconnect(report);
    }
  } catch (e) {}
}

function follow(window) {
  if (followed) connect(followed, false);
  followed = window || null;
  if (followed) connect(followed, true);
  report();
}

(workspace.windowActivated || workspace.clientActivated).connect(follow);
follow(workspace.windowActivated ? workspace.activeWindow : workspace.activeClient);
