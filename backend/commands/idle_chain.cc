#include "commands/idle_chain.h"

#include <utility>

namespace hoonk {

namespace {

// Stands in when nothing on this desktop can tell idle time: every query fails, quietly.
class NoIdleSource final : public IdleSource {
 public:
  Result<std::chrono::nanoseconds> idle_time() override {
    return make_error("no idle time source available");
  }
  std::string_view name() const override { return "none"; }
};

}  // namespace

std::unique_ptr<IdleSource> choose_idle_source(std::vector<IdleSourceCandidate> candidates, Console& console,
                                               std::string_view presence) {
  std::string reasons;
  for (auto& candidate : candidates) {
    auto created =
        candidate.create ? candidate.create() : Result<std::unique_ptr<IdleSource>>(make_error("no factory"));
    if (created.ok() && created.value()) {
      std::unique_ptr<IdleSource> source = std::move(created).value();
      std::string line = "Idle time source: " + std::string(source->name());
      if (!presence.empty()) line += "; present without input while: " + std::string(presence);
      console.out(line);
      return source;
    }
    // Why each one failed goes into the single failure line: it is the only clue a user gets when the
    // alarm never sounds on their desktop.
    if (!reasons.empty()) reasons += "; ";
    reasons += candidate.name + ": " + (created.ok() ? std::string("no source") : created.error());
  }
  std::string line = "Idle time source: none available; idle time will read 0";
  if (!reasons.empty()) line += " (" + reasons + ")";
  console.err(line);
  return std::make_unique<NoIdleSource>();
}

}  // namespace hoonk
