// Hoonk: a back-to-work companion in the tray. Without an option (or with --minimized) it starts; the other
// options ask the running Hoonk something, or print help or the version, and never open a window.
#include <chrono>
#include <cstdio>

#include "app/assembly.h"
#include "base/console.h"
#include "config/app_config.h"
#include "remote/cli.h"
#include "remote/command_line.h"
#include "shell/platform.h"

int main(int argc, char** argv) {
  using hoonk::CommandLine;
  auto line = hoonk::parse_command_line({argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)});
  if (!line) {
    std::fprintf(stderr, "hoonk: %s\n", line.error().c_str());
    return 2;
  }
  switch (line.value().action) {
    case CommandLine::Action::Help:
      std::fputs(hoonk::usage_text().c_str(), stdout);
      return 0;
    case CommandLine::Action::Version:
      std::printf("hoonk %s\n", hoonk::app_config().version.c_str());
      return 0;
    case CommandLine::Action::Start:
    case CommandLine::Action::StartMinimized:
    {
      hoonk::prepare_process();
      const hoonk::UiLanguage language = hoonk::set_up_language();
      return hoonk::run({line.value().action == CommandLine::Action::StartMinimized ? hoonk::StartMode::Minimized
                                                                                    : hoonk::StartMode::Shown},
                        language);
    }
    default: {
      // The status is worded in the user's language, as the tray words it.
      (void)hoonk::set_up_language();
      hoonk::StdConsole console;
      return hoonk::run_control_request(
          line.value(), [] { return hoonk::connect_control_client(hoonk::app_config().identifier); }, console,
          [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
          });
    }
  }
}
