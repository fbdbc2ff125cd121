// The D-Bus interface through which other programs of the user's session control the running instance,
// shared by its two sides (control_service.h, control_client.cc). On the instance's bus name and object
// path (io.github.hoonk.Hoonk, /io/github/hoonk/Hoonk) beside the start-up handover's Activate.
#pragma once

#include <string>

namespace hoonk::linux {

// "io.github.hoonk.Hoonk" -> "io.github.hoonk.Hoonk1".
inline std::string control_interface_name(const std::string& identifier) { return identifier + "1"; }

// Properties (PropertiesChanged on each change of all but IdleSeconds, which changes every second and is only
// read):
//   State        s  "watching", "sounding", "quiet" or "paused"
//   PausedUntil  x  the end of a timed pause, Unix seconds; 0 while not paused or paused until resumed
//   Threshold    u  seconds of idle time before the alarm
//   QuietReason  s  why no alarm sounds, one line in Hoonk's language; "" unless quiet
//   Reason       a{sv}  the same for programs: kind (s: call, inhibitor, fullscreen, locked, dnd, outside-hours,
//                   repeat-limit), and where they apply appId, appName, detail (s), until (x, Unix seconds),
//                   count (u); empty unless quiet
//   Alarm        u  the alarms of this stretch away while sounding; 0 otherwise
//   AlarmLimit   u  the most alarms of one stretch away; 0 for no limit
//   IdleSeconds  t  whole seconds since the last input (as the page reads it)
// Methods:
//   Pause(u seconds)    pause for that long (1 s to 366 days); answered once the pause runs
//   PauseUntil(x end)   pause until that instant, Unix seconds (ahead, within 366 days)
//   Resume()            end the pause; answered once watching again
//   Show()              show, restore and focus the window
//   Quit()              quit as the tray's Quit does; answered first
//   GetStatus() -> a{sv}  every property above at once
// Every call is answered only for the user the session bus belongs to; others get
// org.freedesktop.DBus.Error.AccessDenied.
inline std::string control_introspection(const std::string& identifier) {
  return "<node><interface name='" + control_interface_name(identifier) +
         "'>"
         "<method name='Pause'><arg name='seconds' type='u' direction='in'/></method>"
         "<method name='PauseUntil'><arg name='end' type='x' direction='in'/></method>"
         "<method name='Resume'/>"
         "<method name='Show'/>"
         "<method name='Quit'/>"
         "<method name='GetStatus'><arg name='status' type='a{sv}' direction='out'/></method>"
         "<property name='State' type='s' access='read'/>"
         "<property name='PausedUntil' type='x' access='read'/>"
         "<property name='Threshold' type='u' access='read'/>"
         "<property name='QuietReason' type='s' access='read'/>"
         "<property name='Reason' type='a{sv}' access='read'/>"
         "<property name='Alarm' type='u' access='read'/>"
         "<property name='AlarmLimit' type='u' access='read'/>"
         "<property name='IdleSeconds' type='t' access='read'>"
         "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='false'/></property>"
         "</interface></node>";
}

}  // namespace hoonk::linux
