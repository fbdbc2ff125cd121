/*
 * Turns the text of a pause into a request and a request into the moment it ends. The text is
 * sorted by shape: the word itself, anything with a colon as a time of day, the rest as a length.
 * Lengths are added to now as plain seconds, while the other kinds go through the local calendar,
 * so only those feel a change of daylight saving.
 */
#include "remote/pause_request.h"

#include <charconv>
#include <ctime>
#include <string>

#include "base/quote.h"

namespace hoonk {

namespace {

// Refusing empty text and signs as well means from_chars always finds a digit to read.
bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

Result<PauseRequest> parse_time_of_day(std::string_view text) {
  const auto colon = text.find(':');
  // The split is at the first colon, so "12:30:00" leaves "30:00" as minutes, which fails the
  // digit check.
  const std::string_view hours = text.substr(0, colon), minutes = text.substr(colon + 1);
  const std::string bad = quoted_path(text) + " is not a time of day from 00:00 to 23:59";
  // The hour may have one digit but the minutes need two: "7:05" passes and "12:5" does not. The
  // size limits also keep both numbers within an int.
  if (!all_digits(hours) || hours.size() > 2 || !all_digits(minutes) || minutes.size() != 2) return make_error(bad);
  PauseRequest request{.kind = PauseRequest::Kind::At};
  std::from_chars(hours.data(), hours.data() + hours.size(), request.hour);
  std::from_chars(minutes.data(), minutes.data() + minutes.size(), request.minute);
  if (request.hour > 23 || request.minute > 59) return make_error(bad);
  return request;
}

Result<PauseRequest> parse_duration(std::string_view text) {
  const std::string shown = quoted_path(text);
  std::chrono::seconds total{0};
  std::string_view rest = text;
  std::string units_seen;
  while (!rest.empty()) {
    const auto digits = rest.find_first_not_of("0123456789");
    // Zero means a unit without a number, as in "m"; npos means a number without a unit, as in
    // "30".
    if (digits == 0 || digits == std::string_view::npos)
      return make_error(shown + " is not a pause: give a number with a unit (90s, 30m, 1h), tomorrow or HH:MM");
    // Digits beyond the longest pause are refused below; a count this long is refused here, before it overflows.
    if (digits > 9) return make_error(shown + " is longer than a pause can be");
    std::int64_t count = 0;
    std::from_chars(rest.data(), rest.data() + digits, count);
    const char unit = rest[digits];
    std::int64_t seconds_per = 0;
    switch (unit) {
      case 's': seconds_per = 1; break;
      case 'm': seconds_per = 60; break;
      case 'h': seconds_per = 3600; break;
      case 'd': seconds_per = 86400; break;
      default:
        return make_error(shown + " has an unknown unit " + quoted_path(std::string_view(&unit, 1)) +
                          " (use s, m, h or d)");
    }
    if (units_seen.find(unit) != std::string::npos)
      return make_error(shown + " gives the unit '" + std::string(1, unit) + "' twice");
    units_seen += unit;
    // For "1h30m" the first round adds 3600 and leaves "30m", the second adds 1800, giving 5400.
    // With nine digits at most and each unit once, the sum stays near 9e13 at worst, far inside 64
    // bits.
    total += std::chrono::seconds(count * seconds_per);
    rest.remove_prefix(digits + 1);
  }
  if (total.count() == 0) return make_error(shown + " is no pause at all: give a length above zero");
  if (total > kLongestPause) return make_error(shown + " is longer than a pause can be (366 days)");
  return PauseRequest{.kind = PauseRequest::Kind::For, .duration = total};
}

// The instant the local clock shows `hour`:`minute` on the day `days_ahead` after the one of `now`.
std::int64_t local_instant(std::int64_t now, int days_ahead, int hour, int minute) {
  const std::time_t t = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_mday += days_ahead;  // mktime rolls the day over into the next month or year
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = 0;
  // Keeping the flag of today would put the result an hour off when the change falls between the
  // two days.
  local.tm_isdst = -1;  // whatever holds on that day
  return static_cast<std::int64_t>(std::mktime(&local));
}

}  // namespace

Result<PauseRequest> parse_pause_request(std::string_view text) {
  if (text.empty()) return make_error("the pause is empty: give 90s, 30m, 1h, tomorrow or HH:MM");
  // The match is exact; "Tomorrow" falls through to the length reader and is refused there.
  if (text == "tomorrow") return PauseRequest{.kind = PauseRequest::Kind::Tomorrow};
  if (text.find(':') != std::string_view::npos) return parse_time_of_day(text);
  return parse_duration(text);
}

std::int64_t pause_end(const PauseRequest& request, std::int64_t now) {
  switch (request.kind) {
    case PauseRequest::Kind::For:
      return now + request.duration.count();
    case PauseRequest::Kind::Tomorrow:
      // The next calendar day even just after midnight: asked at 01:00, the pause normally lasts
      // 29 hours.
      return local_instant(now, 1, kMorningHour, 0);
    case PauseRequest::Kind::At: {
      const std::int64_t today = local_instant(now, 0, request.hour, request.minute);
      // The comparison is strict, so asking for 10:00 at exactly 10:00 gives tomorrow and not a
      // pause that ends as it starts.
      return today > now ? today : local_instant(now, 1, request.hour, request.minute);
    }
  }
  return now;
}

}  // namespace hoonk
