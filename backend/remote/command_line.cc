/*
 * Turns the program's arguments into a CommandLine or a one-line error, and holds the help text.
 * The parser goes through the arguments once from left to right and stops at the first mistake.
 * Checks that need the whole line wait until after the loop: whether a modifier goes with the
 * action, and what the pause value means. A modifier may therefore stand before or after --status.
 */
#include "remote/command_line.h"

#include <optional>
#include <string_view>

#include "base/quote.h"

namespace hoonk {

namespace {

constexpr std::string_view kSeeHelp = " (see hoonk --help)";

Error usage_error(std::string message) { return make_error(std::move(message) + std::string(kSeeHelp)); }

// The options that choose what to do; one of them at most.
struct ActionOption {
  std::string_view name;
  CommandLine::Action action;
};
constexpr ActionOption kActions[] = {
    {"--minimized", CommandLine::Action::StartMinimized},
    {"--help", CommandLine::Action::Help},
    {"-h", CommandLine::Action::Help},
    {"--version", CommandLine::Action::Version},
    {"--pause", CommandLine::Action::Pause},
    {"--resume", CommandLine::Action::Resume},
    {"--status", CommandLine::Action::Status},
    {"--quit", CommandLine::Action::Quit},
};

std::optional<CommandLine::Action> action_of(std::string_view name) {
  for (const auto& option : kActions)
    if (option.name == name) return option.action;
  return std::nullopt;
}

}  // namespace

Result<CommandLine> parse_command_line(std::span<char* const> args) {
  CommandLine line;
  std::string_view chosen;  // the action option given, as written
  std::string_view pause_value;
  // Kept apart from the value because "--pause=" gives an empty one, which still has to reach
  // parse_pause_request.
  bool has_pause_value = false;
  std::string_view modifier;  // --json or --follow, as written, to check once the action is known

  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!args[i]) continue;
    std::string_view arg = args[i];
    std::optional<std::string_view> inline_value;
    // Long options are split at the first '=', so "--pause=30m" becomes "--pause" with the value
    // "30m". A short one is not split: "-h=1" is an unknown option.
    if (arg.starts_with("--"))
      if (auto equals = arg.find('='); equals != std::string_view::npos) {
        // The value has to be taken before the next line cuts it off `arg`.
        inline_value = arg.substr(equals + 1);
        arg = arg.substr(0, equals);
      }

    if (arg == "--json" || arg == "--follow") {
      if (inline_value) return usage_error("the option " + std::string(arg) + " takes no value");
      (arg == "--json" ? line.json : line.follow) = true;
      // Giving both modifiers, or one of them twice, is accepted; the last one is the one an error
      // names.
      modifier = arg;
      continue;
    }
    auto action = action_of(arg);
    if (!action) {
      // A lone "-" counts as a stray argument, not as an option.
      if (!arg.starts_with("-") || arg == "-")
        return usage_error("unexpected argument " + quoted_path(args[i]));
      return usage_error("unknown option " + quoted_path(arg));
    }
    // Spellings are compared, not actions, so "--help -h" is refused as two options that cannot be
    // used together.
    if (!chosen.empty())
      return usage_error(chosen == arg ? "the option " + std::string(arg) + " is given twice"
                                       : "the options " + std::string(chosen) + " and " + std::string(arg) +
                                             " cannot be used together");
    chosen = arg;
    line.action = *action;
    if (*action == CommandLine::Action::Pause) {
      if (inline_value) {
        pause_value = *inline_value;
      } else if (i + 1 < args.size() && args[i + 1]) {
        // The next argument is taken whatever it looks like: in "--pause --resume", "--resume" is
        // read as the pause value. Moving `i` on keeps the loop from seeing it again as an
        // argument of its own.
        pause_value = args[++i];
      } else {
        return usage_error("the option --pause needs a length or an end: 90s, 30m, 1h, tomorrow or HH:MM");
      }
      has_pause_value = true;
    } else if (inline_value) {
      return usage_error("the option " + std::string(arg) + " takes no value");
    }
  }

  // The action is still Start when no action option was given, so "--json" alone is refused here
  // as well.
  if (!modifier.empty() && line.action != CommandLine::Action::Status)
    return usage_error("the option " + std::string(modifier) + " goes with --status");
  // Reading the value this late means that "--pause soon --resume" is reported as a conflict, not
  // as a bad length.
  if (has_pause_value) {
    auto request = parse_pause_request(pause_value);
    if (!request) return usage_error("--pause: " + request.error());
    line.pause = request.value();
  }
  return line;
}

// The line break before the closing delimiter is part of the text and gives the ending the header
// promises.
std::string usage_text() {
  return R"(Usage: hoonk [OPTION]
Hoonk watches how long the computer has been left alone and plays an alarm to call you back.
Without an option it starts in the tray, or shows the window of the Hoonk that already runs.

  --minimized          start without showing the window (what the login entry uses)
  --pause LENGTH|END   pause the running Hoonk for a length (90s, 30m, 1h, 1h30m, 2d),
                       until tomorrow (06:00) or until a time of day (HH:MM, 24-hour clock)
  --resume             end the running Hoonk's pause
  --status             print the running Hoonk's state in one line
  --status --json      the same as one JSON object
  --status --follow    a JSON line now and one at each change of state, for status bars;
                       ends with a failure status when Hoonk goes away
  --quit               quit the running Hoonk
  -h, --help           print this help and exit
  --version            print the version and exit

Exit status: 0 on success, 1 when no Hoonk runs or it refused, 2 for a wrong command line.
The running Hoonk is reached on the session bus as io.github.hoonk.Hoonk; see hoonk(1).
)";
}

}  // namespace hoonk
