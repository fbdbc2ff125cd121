#include "remote/status_text.h"

#include <langinfo.h>

#include <algorithm>
#include <ctime>

#include "base/translate.h"

namespace hoonk {

namespace {

std::tm local_tm(std::int64_t instant_ms) {
  const std::time_t t = static_cast<std::time_t>(instant_ms / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

std::string strftime_of(const std::tm& tm, const char* format) {
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, format, &tm);
  return std::string(text, n);
}

// A translated text with its "%s" filled in, in order.
std::string fill(const std::string& format, std::initializer_list<std::string> values) {
  std::string out;
  auto value = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && value != values.end()) {
      out += *value++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// "Playing video" -> "playing video": an inhibitor's reason read on after "Firefox is".
bool reads_as_activity(const std::string& detail) {
  auto space = detail.find(' ');
  std::string first = detail.substr(0, space);
  return first.size() > 4 && first.ends_with("ing");
}

std::string lower_first(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// Hours and minutes on the clock LC_TIME counts by: "2:30 PM" where its time of day is written with a day
// period (en_US: "%r"), "14:30" otherwise (C, de_DE), as Intl words them for the page. Read on each call
// rather than kept: the locale is set once at start-up, and a test may change it between calls.
std::string clock_format() {
  const std::string time = nl_langinfo(T_FMT);
  const bool twelve_hour = time.find("%p") != std::string::npos || time.find("%r") != std::string::npos ||
                           time.find("%I") != std::string::npos || time.find("%l") != std::string::npos;
  if (!twelve_hour) return "%H:%M";
  // Some languages put the day period before the hour.
  const std::string ampm = time.find("%r") != std::string::npos ? nl_langinfo(T_FMT_AMPM) : time;
  const auto period = ampm.find("%p"), hour = std::min(ampm.find("%I"), ampm.find("%l"));
  return period != std::string::npos && period < hour ? "%p %-I:%M" : "%-I:%M %p";
}

}  // namespace

std::string format_seconds(std::uint64_t seconds) {
  const std::uint64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) return std::to_string(h) + " h" + (m > 0 ? " " + std::to_string(m) + " min" : "");
  if (m > 0) return std::to_string(m) + " min" + (s > 0 ? " " + std::to_string(s) + " s" : "");
  return std::to_string(s) + " s";
}

std::string format_local_time(std::int64_t instant, std::int64_t now) {
  const std::tm end = local_tm(instant), today = local_tm(now);
  const std::string clock = clock_format();
  if (end.tm_year == today.tm_year && end.tm_yday == today.tm_yday) return strftime_of(end, clock.c_str());
  constexpr std::int64_t kWeekMs = 7LL * 24 * 3600 * 1000;
  if (instant > now && instant - now < kWeekMs - 3600 * 1000) return strftime_of(end, ("%a " + clock).c_str());
  return strftime_of(end, ("%Y-%m-%d " + clock).c_str());
}

std::string reason_phrase(const QuietReason& reason, std::int64_t now) {
  const std::string& name = reason.app_name.empty() ? reason.app_id : reason.app_name;
  const std::string& kind = reason.kind;
  if (kind == "call")
    // TRANSLATORS: read on after "Quiet: "; %s is an application's name.
    return name.empty() ? tr("in a call") : fill(tr("in a call (%s)"), {name});
  if (kind == "inhibitor") {
    if (name.empty()) return tr("an application keeps the screen awake");
    // TRANSLATORS: the first %s is an application's name, the second its own words, e.g. "playing video".
    if (reads_as_activity(reason.detail)) return fill(tr("%s is %s"), {name, lower_first(reason.detail)});
    // TRANSLATORS: the first %s is an application's name, the second its own words for why.
    if (!reason.detail.empty()) return fill(tr("%s keeps the screen awake (%s)"), {name, reason.detail});
    return fill(tr("%s keeps the screen awake"), {name});
  }
  if (kind == "fullscreen")
    // TRANSLATORS: read on after "Quiet: "; %s is the application's name or id, where the desktop gives one.
    return name.empty() ? tr("a full-screen window") : fill(tr("a full-screen window (%s)"), {name});
  if (kind == "locked") return tr("the screen is locked");
  if (kind == "dnd") return tr("Do Not Disturb");
  if (kind == "outside-hours")
    // TRANSLATORS: %s is a time, with a weekday when not today, e.g. "Mon 09:00".
    return reason.until ? fill(tr("outside working hours until %s"), {format_local_time(*reason.until, now)})
                        : tr("outside working hours");
  if (kind == "repeat-limit")
    return fill(tr_plural("stopped after %s alarm", "stopped after %s alarms", static_cast<unsigned long>(reason.count)),
                {std::to_string(reason.count)});
  return "";
}

namespace {

// The reason as the state carries it, worded here, or the line already worded.
std::string quiet_phrase(const ControlState& state, std::int64_t now) {
  std::string phrase = reason_phrase(state.reason, now);
  return phrase.empty() ? state.quiet_reason : phrase;
}

std::string paused_summary(const ControlState& state, std::int64_t now, bool say_resumed) {
  if (state.paused_until)
    // TRANSLATORS: %s is a time, with a weekday when not today, e.g. "14:30" or "Thu 06:00".
    return fill(tr("Paused until %s"), {format_local_time(*state.paused_until, now)});
  return say_resumed ? tr("Paused until resumed") : tr("Paused");
}

std::string alarm_summary(const ControlState& state) {
  if (state.alarm_limit > 0)
    // TRANSLATORS: the alarms of this time away, and the most that will sound: "Alarm 2 of 5".
    return fill(tr("Alarm %s of %s"), {std::to_string(state.alarm), std::to_string(state.alarm_limit)});
  return fill(tr_plural("Alarm sounded %s time", "Alarm sounded %s times", static_cast<unsigned long>(state.alarm)),
              {std::to_string(state.alarm)});
}

}  // namespace

std::string state_summary(const ControlState& state, std::int64_t now) {
  const std::string name = state_name(state);
  if (name == "paused") return paused_summary(state, now, false);
  // TRANSLATORS: %s says why no alarm sounds, e.g. "in a call (Zoom)".
  if (name == "quiet") return fill(tr("Quiet: %s"), {quiet_phrase(state, now)});
  if (name == "sounding") return alarm_summary(state);
  return tr("Watching");
}

std::optional<std::uint64_t> seconds_to_alarm(const ControlState& state, std::uint64_t idle) {
  if (state_name(state) != "watching") return std::nullopt;
  const std::uint64_t step = static_cast<std::uint64_t>(state.threshold < 0 ? -state.threshold : state.threshold);
  if (step == 0) return std::nullopt;
  if (!state.repeat) return idle < step ? std::optional(step - idle) : std::nullopt;
  return step - idle % step;
}

std::string status_line(const ControlStatus& status, std::int64_t now) {
  const ControlState& state = status.state;
  const std::string name = state_name(state);
  if (name == "paused") return paused_summary(state, now, true);
  if (name == "quiet") return state_summary(state, now);
  const std::string idle = format_seconds(status.idle_seconds);
  if (name == "sounding")
    // TRANSLATORS: the first %s is "Alarm 2 of 5" or the like, the second a length of time.
    return fill(tr("%s: idle for %s"), {alarm_summary(state), idle});
  // TRANSLATORS: both %s are lengths of time: "Watching: idle for 12 s of 3 min".
  return fill(tr("Watching: idle for %s of %s"),
              {idle, format_seconds(static_cast<std::uint64_t>(state.threshold > 0 ? state.threshold : 0))});
}

nlohmann::json status_json(const ControlStatus& status, std::int64_t now) {
  const ControlState& state = status.state;
  const std::string name = state_name(state);
  nlohmann::json until = nullptr, until_unix = nullptr;
  if (state.paused && state.paused_until) {
    const std::tm end = local_tm(*state.paused_until);
    // %z gives +0100; ISO 8601 as most readers take it wants +01:00.
    std::string offset = strftime_of(end, "%z");
    if (offset.size() == 5) offset.insert(3, ":");
    until = strftime_of(end, "%Y-%m-%dT%H:%M:%S") + offset;
    until_unix = *state.paused_until / 1000;
  }
  nlohmann::json reason = nullptr;
  if (name == "quiet" && !state.reason.kind.empty()) {
    const QuietReason& r = state.reason;
    reason = {{"kind", r.kind}};
    if (!r.app_id.empty()) reason["appId"] = r.app_id;
    if (!r.app_name.empty()) reason["appName"] = r.app_name;
    if (!r.detail.empty()) reason["detail"] = r.detail;
    if (r.kind == "outside-hours") reason["until"] = r.until ? nlohmann::json(*r.until / 1000) : nlohmann::json(nullptr);
    if (r.kind == "repeat-limit") reason["count"] = r.count;
  }
  const std::string phrase = name == "quiet" ? quiet_phrase(state, now) : "";
  const auto left = seconds_to_alarm(state, status.idle_seconds);
  return {
      {"state", name},
      {"reason", std::move(reason)},
      {"pausedUntil", until},
      {"pausedUntilUnix", until_unix},
      {"idleSeconds", status.idle_seconds},
      {"threshold", state.threshold},
      {"secondsLeft", left ? nlohmann::json(*left) : nlohmann::json(nullptr)},
      {"alarm", name == "sounding" ? state.alarm : 0},
      {"alarmLimit", state.alarm_limit > 0 ? nlohmann::json(state.alarm_limit) : nlohmann::json(nullptr)},
      {"quietReason", phrase.empty() ? nlohmann::json(nullptr) : nlohmann::json(phrase)},
      {"text", name == "quiet" ? tr("Quiet") : state_summary(state, now)},
      {"tooltip", status_line(status, now)},
      {"class", name},
      {"alt", name},
  };
}

std::string cut_to_fit(const std::string& text, std::size_t max_chars) {
  // A byte that is not 10xxxxxx starts a character.
  auto starts = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80; };
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) chars += starts(i);
  if (chars <= max_chars || max_chars == 0) return chars <= max_chars ? text : std::string();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (starts(i) && kept++ == max_chars - 1) return text.substr(0, i) + "…";
  return text;
}

}  // namespace hoonk
