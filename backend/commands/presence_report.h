// What the page and other consumers hear of presence: the `presence` message the back end sends the page on
// every change, the same object as get_presence's answer for a page that (re)loads, and one plain English
// line for consumers that show a sentence (the console, other processes).
//
//   presence {quiet: bool,
//             reasons: [{kind: "call"|"inhibitor"|"fullscreen"|"locked"|"dnd", appId?, appName?, detail?}],
//             seen: [{id, name}],
//             idleHiddenByInhibitors: bool}
//
// Pure and GUI-free.
#pragma once

#include <string>
#include <string_view>

#include "commands/presence_monitor.h"
#include "shell/invoke.h"

namespace hoonk {

// The message's name on the page's channel (Window::send_to_page) and its command.
inline constexpr char kPresenceMessage[] = "presence";
inline constexpr char kGetPresenceCommand[] = "get_presence";

json presence_json(const PresenceReport& report);

// "in a call (Zoom)", "Firefox is playing video", ...: what keeps it quiet, for other programs of the session
// (they put their own "Quiet: " before it); the reason that says most when there are several, empty while not
// quiet. English only: the page words its own line through its catalog.
std::string quiet_reason_phrase(const PresenceReport& report);

}  // namespace hoonk
