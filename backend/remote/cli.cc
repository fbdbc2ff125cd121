/*
 * Carries one parsed command line to the running instance and turns the answer into console text
 * and an exit status. The connection comes first, so a missing instance fails in the same way
 * whatever was asked. Failures go through one helper, which writes the line to standard error and
 * gives the status 1.
 */
#include "remote/cli.h"

#include "remote/status_text.h"

namespace hoonk {

namespace {

int failed(Console& console, const std::string& message) {
  console.err("hoonk: " + message);
  return 1;
}

}  // namespace

int run_control_request(const CommandLine& line, const ConnectControl& connect, Console& console,
                        const std::function<std::int64_t()>& now) {
  auto connected = connect();
  if (!connected) return failed(console, connected.error());
  ControlClient& client = *connected.value();

  switch (line.action) {
    case CommandLine::Action::Pause: {
      // The clock gives milliseconds, while pause_end and pause_until work in seconds. The end is
      // worked out for a length too, because the printed line needs it: 30m asked at 10:00 prints
      // 10:30.
      const std::int64_t asked_at = now() / 1000;
      const std::int64_t end = pause_end(line.pause, asked_at);
      // A length runs from when the instance hears of it; an instant is the same wherever it is worked out.
      auto paused = line.pause.kind == PauseRequest::Kind::For
                        ? client.pause_for(static_cast<std::uint32_t>(line.pause.duration.count()))
                        : client.pause_until(end);
      if (!paused) return failed(console, paused.error());
      console.out("Paused until " + format_local_time(end * 1000, asked_at * 1000));
      return 0;
    }
    case CommandLine::Action::Resume: {
      auto resumed = client.resume();
      if (!resumed) return failed(console, resumed.error());
      console.out("Resumed");
      return 0;
    }
    case CommandLine::Action::Quit: {
      auto quit = client.quit();
      return quit ? 0 : failed(console, quit.error());
    }
    case CommandLine::Action::Status: {
      // This comes before the look at line.json, so --follow prints JSON with or without --json.
      if (line.follow) {
        auto followed = client.follow(
            [&](const ControlStatus& status) { console.out(status_json(status, now()).dump()); });
        // It only ends in failure: the instance went away, or the session did.
        return failed(console, followed ? "Hoonk went away" : followed.error());
      }
      auto status = client.status();
      if (!status) return failed(console, status.error());
      console.out(line.json ? status_json(status.value(), now()).dump() : status_line(status.value(), now()));
      return 0;
    }
    // Start, StartMinimized, Help and Version end up here, as they ask nothing of a running
    // instance.
    default:
      return failed(console, "nothing to ask of the running Hoonk");
  }
}

}  // namespace hoonk
