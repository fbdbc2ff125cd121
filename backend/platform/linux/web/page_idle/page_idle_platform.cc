// The Linux definition of what the page's process is told about the idle time
// (commands/page_idle_platform.h): the page idle extension's set-up and presence messages.
#include "commands/page_idle_platform.h"

#include <glib.h>

#include <string>

#include "platform/linux/web/page_idle/page_idle_protocol.h"

namespace hoonk {

std::vector<std::uint8_t> page_idle_setup(std::string_view idle_source) {
  if (idle_source.empty()) return {};
  // The web process is told the display the app's process reads, whatever its own environment holds.
  const char* display = g_getenv("DISPLAY");
  return linux::setup_to_bytes({std::string(idle_source), display ? display : ""});
}

std::vector<std::uint8_t> page_idle_presence(const PresenceState& state) {
  return linux::presence_to_bytes(state);
}

}  // namespace hoonk
