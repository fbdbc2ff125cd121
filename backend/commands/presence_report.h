// What the page hears of presence: the `presence` message the back end sends the page on every change, the same
// object as get_presence's answer for a page that (re)loads. The page ranks the reasons and tells the back end
// the one it shows (set_state).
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

}  // namespace hoonk
