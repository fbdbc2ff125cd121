/*
 * Maps UTC instants to local calendar days and back by plain arithmetic on a fixed offset: adding
 * the offset gives local milliseconds, and dividing by the day length gives the day number.
 * Formatting, parsing and splitting build on that mapping and leave calendar rules to std::chrono.
 * Only system_utc_offset_minutes asks the system for its time zone.
 */
#include "history/local_day.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace hoonk {

namespace {

// Rounds down where C++ division rounds towards zero. One millisecond before 1970 must fall on day
// -1, but -1 / 86'400'000 is 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::chrono::year_month_day civil(DayNumber day) {
  return std::chrono::year_month_day(std::chrono::sys_days(std::chrono::days(day)));
}

}  // namespace

DayNumber local_day(std::int64_t instant_ms, int utc_offset_minutes) {
  return floor_div(instant_ms + std::int64_t{utc_offset_minutes} * 60'000, kDayMs);
}

// Subtracts the offset that local_day adds: at +60, a local day starts at 23:00 UTC the evening
// before.
std::int64_t day_start_ms(DayNumber day, int utc_offset_minutes) {
  return day * kDayMs - std::int64_t{utc_offset_minutes} * 60'000;
}

std::string format_date(DayNumber day) {
  auto ymd = civil(day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

std::optional<DayNumber> parse_date(std::string_view text) {
  // The length is checked first, which keeps every index used below within the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](std::size_t from, std::size_t count) -> std::optional<int> {
    int n = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      n = n * 10 + (text[i] - '0');
    }
    return n;
  };
  auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
  if (!y || !m || !d) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                                  std::chrono::day(static_cast<unsigned>(*d))};
  // Catches dates with valid digits that no calendar has, such as 2026-02-30 or month 13.
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days(ymd).time_since_epoch().count();
}

std::string format_iso8601(std::int64_t instant_ms, int utc_offset_minutes) {
  const std::int64_t local_ms = instant_ms + std::int64_t{utc_offset_minutes} * 60'000;
  const DayNumber day = floor_div(local_ms, kDayMs);
  const std::int64_t second_of_day = floor_div(local_ms - day * kDayMs, 1000);
  // The sign is printed apart from the digits: -570 becomes 570, then "-09:30". Dividing -30 by 60
  // directly would give 0 and lose the sign.
  const int offset = utc_offset_minutes < 0 ? -utc_offset_minutes : utc_offset_minutes;
  char text[64];
  std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d%c%02d:%02d", format_date(day).c_str(),
                static_cast<int>(second_of_day / 3600), static_cast<int>(second_of_day / 60 % 60),
                static_cast<int>(second_of_day % 60), utc_offset_minutes < 0 ? '-' : '+', offset / 60,
                offset % 60);
  return text;
}

std::vector<DayPiece> split_by_local_day(std::int64_t start_ms, std::int64_t end_ms, int utc_offset_minutes) {
  std::vector<DayPiece> pieces;
  if (end_ms <= start_ms) return pieces;
  // Each piece ends where the next begins, so their lengths add up to the whole stretch. The loop
  // stops once `end_ms` reaches the next midnight, so a stretch ending exactly there gets no empty
  // piece on the following day.
  for (DayNumber day = local_day(start_ms, utc_offset_minutes);; ++day) {
    const std::int64_t next = day_start_ms(day + 1, utc_offset_minutes);
    pieces.push_back(
        {day, std::max(start_ms, day_start_ms(day, utc_offset_minutes)), std::min(end_ms, next)});
    if (end_ms <= next) break;
  }
  return pieces;
}

int system_utc_offset_minutes(std::int64_t instant_ms) {
  // Rounding down keeps an instant before 1970 in the second that contains it.
  std::time_t seconds = static_cast<std::time_t>(floor_div(instant_ms, 1000));
  std::tm local{};
  if (!::localtime_r(&seconds, &local)) return 0;
  return static_cast<int>(local.tm_gmtoff / 60);
}

}  // namespace hoonk
