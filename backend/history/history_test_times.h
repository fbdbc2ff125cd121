// The instants and days the history's tests are written in: 29 March 2026 and its neighbours, in UTC.
#pragma once

#include <cstdint>

#include "history/local_day.h"

namespace hoonk {

inline constexpr std::int64_t kMarch29 = 1774742400000;  // 2026-03-29 00:00 UTC
inline constexpr std::int64_t kMinute = 60'000;
inline constexpr std::int64_t kHour = 60 * kMinute;
inline constexpr std::int64_t kDay = 24 * kHour;

inline const DayNumber k28 = *parse_date("2026-03-28");
inline const DayNumber k29 = k28 + 1;
inline const DayNumber k30 = k28 + 2;

}  // namespace hoonk
