// The dates tiktop reckons with: whole days, ISO spelled (2026-12-17), with no time of day and so
// no time zone or summer time to shift a record from one day to the next.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tik::tiktop {

using Day = std::chrono::sys_days;

// `text` as a date when it is exactly YYYY-MM-DD (four, two and two digits) naming a real day of
// the years 1980 to 2999; nothing otherwise ("2026-2-30", "2026-02-30" and "20261217" are none).
std::optional<Day> ParseIsoDate(std::string_view text);

// `day` as YYYY-MM-DD.
std::string IsoDate(Day day);

// The day of the run: `tik_today` (the TIK_TODAY of the environment, or null) when it is given,
// else the host's local date now. Nothing when `tik_today` is given and is no ISO date.
std::optional<Day> RunDay(const char* tik_today);

}  // namespace tik::tiktop
