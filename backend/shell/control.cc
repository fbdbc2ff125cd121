#include "shell/control.h"

namespace hoonk {

std::string state_name(const ControlState& state) {
  if (state.paused) return "paused";
  if (!state.quiet_reason.empty()) return "quiet";
  return "watching";
}

}  // namespace hoonk
