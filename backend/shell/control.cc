/*
 * Tests the fields in order of precedence, so paused with `alarm` at 2 gives "paused".
 */
#include "shell/control.h"

namespace hoonk {

std::string state_name(const ControlState& state) {
  if (state.paused) return "paused";
  if (!state.reason.kind.empty() || !state.quiet_reason.empty()) return "quiet";
  if (state.alarm > 0) return "sounding";
  return "watching";
}

}  // namespace hoonk
