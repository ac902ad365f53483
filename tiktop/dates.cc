/*
 * Parses and prints whole-day dates in YYYY-MM-DD form and picks the day of the run, either from a
 * given string or from the host's local calendar. Parsing checks the shape first, then the digits,
 * then lets chrono judge the calendar date and the year range, so every failure gives nothing
 * rather than an exception.
 */
#include "tiktop/dates.h"

#include <cstdio>
#include <ctime>

namespace tik::tiktop {

namespace {

// Empty text would pass, but the callers here pass only fixed-width slices of a ten-character
// string, so they are never empty.
bool Digits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// It is given at most four digits, so the value stays within 0 to 9999.
int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::optional<Day> ParseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::string_view year = text.substr(0, 4), month = text.substr(5, 2),
                         day = text.substr(8, 2);
  if (!Digits(year) || !Digits(month) || !Digits(day)) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(Number(year)),
                                         std::chrono::month(static_cast<unsigned>(Number(month))),
                                         std::chrono::day(static_cast<unsigned>(Number(day)))};
  // `ok()` rejects impossible days: "2026-02-30" builds day 30 of February, which is not ok, so it
  // gives nothing.
  if (!date.ok() || date.year() < std::chrono::year(1980) || date.year() > std::chrono::year(2999))
    return std::nullopt;
  return Day(date);
}

std::string IsoDate(Day day) {
  const std::chrono::year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::optional<Day> RunDay(const char* tik_today) {
  // A TIK_TODAY that is set but badly formed gives nothing; it does not fall back to the clock.
  if (tik_today != nullptr) return ParseIsoDate(tik_today);
  // The board's night is the sysop's: the local calendar date, taken once for the whole run.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // `tm_year` counts from 1900 and `tm_mon` from 0, hence the +1900 and +1 below.
  localtime_r(&now, &local);
  return Day(
      std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                  std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                  std::chrono::day(static_cast<unsigned>(local.tm_mday))});
}

}  // namespace tik::tiktop
